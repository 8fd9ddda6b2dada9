// The one way the program stops early: a message on standard error and status 1.
#ifndef ZARVEL_APP_FATAL_H_
#define ZARVEL_APP_FATAL_H_

#include <string_view>

namespace zarvel {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Writes `message` and a line break to standard error and exits with kExitFailure.
[[noreturn]] void fatal(std::string_view message);

}  // namespace zarvel

#endif  // ZARVEL_APP_FATAL_H_
