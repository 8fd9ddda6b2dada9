/*
 * Ends the program with a message, after flushing standard output so order holds.
 */
#include "app/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace zarvel {

void fatal(std::string_view message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::exit(kExitFailure);
}

}  // namespace zarvel
