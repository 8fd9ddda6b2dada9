// Runs the built zarvel binary and captures what it printed and how it ended.
#ifndef ZARVEL_TESTS_SUPPORT_RUN_BINARY_H_
#define ZARVEL_TESTS_SUPPORT_RUN_BINARY_H_

#include <filesystem>
#include <string>
#include <vector>

namespace zarvel::testing {

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed by a signal
  std::string out;
  std::string err;
  long max_rss_kb = 0;   // peak resident memory of the process
  double seconds = 0.0;  // wall-clock time it ran
};

struct RunOptions {
  std::vector<std::string> env;  // "NAME=value" entries added to the environment
  long file_size_limit = -1;     // RLIMIT_FSIZE in bytes (a full disk, as the program sees it)
  long memory_limit = -1;        // RLIMIT_AS in bytes (ignored in sanitizer builds, which map more)
};

// True in a build with AddressSanitizer or ThreadSanitizer, whose runtimes map and hold far
// more memory than the program itself uses.
bool sanitized_build();

// In a forked child: adds the "NAME=value" entries of `env` to the environment and becomes
// `zarvel args...`; exits with status 127 when that fails.
[[noreturn]] void exec_zarvel(const std::vector<std::string>& args,
                              const std::vector<std::string>& env);

// The whole content of a file (or what a FIFO gives until its writer closes); empty when it
// cannot be read.
std::string slurp(const std::filesystem::path& path);

// Runs `zarvel args...` with stdin from /dev/null.
RunResult run_zarvel(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_SUPPORT_RUN_BINARY_H_
