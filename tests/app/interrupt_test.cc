// Ctrl+C or a kill while convert writes, run against the built binary.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::ScopedTempDir;
using testing::TapeBuilder;

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The hidden files in `folder` that hold more than a WAV header.
std::size_t started_temporaries(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::error_code error;
    if (entry.path().filename().string().starts_with(".") && entry.file_size(error) > 44 &&
        !error) {
      ++count;
    }
  }
  return count;
}

// The signal stops the conversion in the middle of its output: the temporary files go, the
// WAV files that were there stay as they were, and the program ends by that signal (a
// shell's status 130 for Ctrl+C).
TEST(Interrupt, ConvertLeavesNoTemporaryAndKeepsTheTargets) {
  // 65.5 s of pause at 8 MHz: a 1 GB WAV, far longer to write than the test waits.
  const auto tape = TapeBuilder().header().pause(65535).bytes();
  struct Case {
    const char* name;
    int signal;
    std::vector<std::string> tapes;
  };
  const Case cases[] = {
      {"Ctrl+C", SIGINT, {"a.tzx"}},
      {"kill", SIGTERM, {"a.tzx"}},
      {"Ctrl+C in a batch", SIGINT, {"a.tzx", "b.tzx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedTempDir dir;
    std::vector<std::string> args = {"convert", "-s", "8000000", "-j", "2"};
    std::set<std::string> before;
    for (const std::string& name : c.tapes) {
      const auto path = dir.path() / name;
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(tape.data()),
                 static_cast<std::streamsize>(tape.size()));
      std::ofstream(std::filesystem::path(path).replace_extension("wav")) << "precious";
      args.push_back(path.string());
      before.insert(name);
      before.insert(std::filesystem::path(name).replace_extension("wav").string());
    }
    if (c.tapes.size() == 1) {
      args.push_back("-o");
      args.push_back((dir.path() / "a.wav").string());
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // As at a terminal, whatever the test runner ignores.
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      testing::exec_zarvel(args, {});
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (started_temporaries(dir.path()) < c.tapes.size() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(started_temporaries(dir.path()), c.tapes.size()) << "the output never started";
    kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "wait status " << status;

    std::set<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      after.insert(entry.path().filename().string());
    }
    EXPECT_EQ(after, before);
    for (const std::string& name : c.tapes) {
      EXPECT_EQ(slurp(dir.path() / std::filesystem::path(name).replace_extension("wav")),
                "precious");
    }
  }
}

}  // namespace
}  // namespace zarvel
