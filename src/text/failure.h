// A failure the user is told about: the message and the exit status. Every layer above the
// reader returns it through tl::expected; only the entry prints it and ends the program.
#ifndef ZARVEL_TEXT_FAILURE_H_
#define ZARVEL_TEXT_FAILURE_H_

#include <string>

#include <tl/expected.hpp>

namespace zarvel {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Failure {
  std::string message;  // printed as it is, on a line of its own; empty: nothing worth saying
  int status = kExitFailure;
};

// A value, or why there is none.
template <typename T = void>
using Result = tl::expected<T, Failure>;

}  // namespace zarvel

#endif  // ZARVEL_TEXT_FAILURE_H_
