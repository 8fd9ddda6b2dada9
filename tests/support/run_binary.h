// Runs the built zarvel binary and captures what it printed and how it ended.
#ifndef ZARVEL_TESTS_SUPPORT_RUN_BINARY_H_
#define ZARVEL_TESTS_SUPPORT_RUN_BINARY_H_

#include <string>
#include <vector>

namespace zarvel::testing {

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed by a signal
  std::string out;
  std::string err;
};

// Runs `zarvel args...` with stdin from /dev/null; `env` entries ("NAME=value") are added
// to the environment.
RunResult run_zarvel(const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {});

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_SUPPORT_RUN_BINARY_H_
