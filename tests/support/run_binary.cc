/*
 * Forks a child, points its standard streams at /dev/null and two temporary files, applies the
 * requested limits and replaces it with the program under test. The parent waits, then reads both
 * files back into the result. Files rather than pipes let a child that prints a lot finish without
 * anyone draining its output meanwhile.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/tape_builder.h"

namespace zarvel::testing {
namespace {

// Sanitizer runtimes reserve terabytes of address space, so a limit on it would stop them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Tested in a nested #if because a preprocessor without __has_feature could not parse the call,
// even behind a defined() check.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool sanitized_build() { return kSanitized; }

// putenv keeps the pointer instead of copying the entry, so the strings must stay alive until
// execv replaces the process. execv returns only on failure, and _exit then skips the exit
// handlers and stream flushing inherited from the parent.
void exec_zarvel(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
  std::vector<char*> argv;
  std::string binary = ZARVEL_BINARY;
  argv.push_back(binary.data());
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

RunResult run_zarvel(const std::vector<std::string>& args, const RunOptions& options) {
  const ScopedTempDir dir;
  const std::filesystem::path out_path = dir.path() / "out", err_path = dir.path() / "err";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Set after the redirection, and it covers the captured out and err files too. Zero is a real
    // limit; negative means none.
    if (options.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.memory_limit >= 0 && !kSanitized) {
      const rlimit limit{static_cast<rlim_t>(options.memory_limit),
                         static_cast<rlim_t>(options.memory_limit)};
      setrlimit(RLIMIT_AS, &limit);
    }
    exec_zarvel(args, options.env);
  }
  int wait_status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child, unlike getrusage, which sums over all children
  // waited for.
  wait4(pid, &wait_status, 0, &usage);
  RunResult result;
  result.max_rss_kb = usage.ru_maxrss;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child killed by SIGKILL (9) gives 137.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

}  // namespace zarvel::testing
