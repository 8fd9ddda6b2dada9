// What a person is told when zarvel refuses: a table of command lines with the first line of
// standard error, the exit status and the files left in the folder afterwards; then how a
// report looks on a terminal, under NO_COLOR and in a log.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/folder.h"
#include "support/run_binary.h"
#include "support/tape_builder.h"
#include "support/terminal_program.h"

namespace zarvel {
namespace {

namespace fs = std::filesystem;
using testing::folder_entries;
using testing::TapeBuilder;

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Messages, RefusalsNameTheFileAndTheTrueReason) {
  const testing::ScopedTempDir scratch;
  const fs::path dir = scratch.path();
  const auto write = [&](const std::string& name, const TapeBuilder& builder) {
    std::ofstream out(dir / name, std::ios::binary);
    const auto& bytes = builder.bytes();
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return (dir / name).string();
  };
  const std::string tape = write("a.tzx", TapeBuilder().header().pure_tone(2168, 3));
  const std::string missing = (dir / "gone.tzx").string();
  // A tape whose last subroutine is passed over by a jump to the tape's end.
  const std::string to_end = write("end.tzx", TapeBuilder()
                                                  .header()
                                                  .call_sequence({2})
                                                  .jump_to_block(3)
                                                  .pure_tone(2168, 1)
                                                  .return_from_sequence());
  const std::string past_end =
      write("past.tzx", TapeBuilder().header().jump_to_block(3).pure_tone(2168, 1));
  const std::string cut =
      write("cut.tzx", TapeBuilder().header().pure_tone(2168, 3).raw({0x32, 3, 0, 5, 0x00, 10}));
  const std::vector<std::string> tapes_only = {"a.tzx", "cut.tzx", "end.tzx", "past.tzx"};
  const auto with = [&](std::initializer_list<std::string> more) {
    std::vector<std::string> names = tapes_only;
    names.insert(names.end(), more);
    std::sort(names.begin(), names.end());
    return names;
  };

  struct Row {
    std::vector<std::string> args;
    std::string first_line;  // of standard error
    int status;
    std::vector<std::string> left;  // in the folder afterwards
    std::string last_line = {};     // of standard error, when it differs from the first
  };
  const std::string rate_message =
      "--sample-rate: Value {} is not a sample rate in 8000..4294967295: fewer samples per "
      "second cannot carry a tape's pulses";
  const Row rows[] = {
      {{"convert", "-s", "0", tape}, fmt::format(fmt::runtime(rate_message), 0), 2, tapes_only},
      {{"convert", "-s", "1", tape}, fmt::format(fmt::runtime(rate_message), 1), 2, tapes_only},
      {{"convert", "-s", "7999", tape},
       fmt::format(fmt::runtime(rate_message), 7999),
       2,
       tapes_only},
      {{"play", "-s", "0", tape}, fmt::format(fmt::runtime(rate_message), 0), 2, tapes_only},
      {{"convert", "-s", "8000", tape}, "", 0, with({"a.wav"})},
      {{"convert", "--playback-duration-percent=-100", tape},
       "--playback-duration-percent: Value -100 is not a percentage in -99..2147483647: -100 or "
       "less leaves no pulse",
       2,
       tapes_only},
      {{"convert", "-d", "-1000", tape},
       "--playback-duration-percent: Value -1000 is not a percentage in -99..2147483647: -100 "
       "or less leaves no pulse",
       2,
       tapes_only},
      {{"convert", "--playback-duration-percent=-99", tape}, "", 0, with({"a.wav"})},
      {{"convert", "-o", "/nonexistent/dir/x.wav", tape},
       "Cannot open output wav file /nonexistent/dir/x.wav: No such file or directory",
       1,
       tapes_only},
      // The temporary file cannot be made in /proc, but the reason is the target's own.
      {{"convert", "-o", "/proc/version", tape},
       "Cannot open output wav file /proc/version: Permission denied",
       1,
       tapes_only},
      {{"convert", "-o", (dir / "folder").string() + "/", tape, missing},
       fmt::format("Cannot open output folder {}/: No such file or directory",
                   (dir / "folder").string()),
       1,
       tapes_only},
      {{"convert", "-j", "1", tape, missing},
       fmt::format("{0}: Couldn't open {0}: No such file or directory", missing),
       1,
       with({"a.wav"}),
       "1 of 2 tapes was not converted"},
      {{"convert", "-j", "1", missing, (dir / "also_gone.tzx").string()},
       fmt::format("{0}: Couldn't open {0}: No such file or directory", missing),
       1,
       tapes_only,
       "2 of 2 tapes were not converted"},
      {{"convert", "--follow-flow", to_end}, "", 0, with({"end.wav"})},
      {{"convert", "--follow-flow", past_end},
       "Error: the tape's flow points outside the tape: block 1 jumps to block 4, and the tape "
       "has 2 blocks",
       1,
       tapes_only},
      // Standard error is a pipe here: the report is one line, without our source locations.
      {{"convert", cut},
       "Failed to parse ArchiveInfo after block 1: it runs past the end of its block at byte 21 "
       "(while parsing field 'text' in ArchiveInfoEntry, while parsing field 'entries' in "
       "ArchiveInfo)",
       0,
       with({"cut.wav"})},
      {{"inspect", tape, cut},
       "inspect lists one tape, and 2 were given: add --check to check several",
       2,
       tapes_only},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const testing::RunResult result = testing::run_zarvel(row.args);
    EXPECT_EQ(first_line(result.err), row.first_line) << result.err;
    EXPECT_EQ(result.status, row.status) << result.err;
    EXPECT_EQ(folder_entries(dir), row.left);
    if (!row.last_line.empty()) {
      EXPECT_TRUE(result.err.ends_with("\n" + row.last_line + "\n")) << result.err;
    }
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    for (const std::string& name : folder_entries(dir)) {
      if (name.ends_with(".wav")) fs::remove(dir / name);
    }
  }
}

// On a terminal the framed report stays as it is, bold included; NO_COLOR takes the bold out
// and keeps the frames.
TEST(Messages, FramedReportsOnATerminal) {
  const auto cut = TapeBuilder().header().pure_tone(2168, 3).raw({0x32, 3, 0, 5, 0x00, 10}).write();
  struct Case {
    std::vector<std::string> env;
    bool bold;
  };
  for (const Case& c : {Case{{}, true}, Case{{"NO_COLOR=1"}, false}, Case{{"NO_COLOR="}, true}}) {
    SCOPED_TRACE(::testing::PrintToString(c.env));
    testing::TerminalProgram program({"inspect", cut.string()}, c.env, 120, 40);
    ASSERT_EQ(program.wait(std::chrono::seconds(20)), 0) << program.output();
    EXPECT_NE(program.output().find("┅ Backtrace ┅"), std::string::npos) << program.output();
    EXPECT_NE(program.output().find("While parsing field 'text' in ArchiveInfoEntry"),
              std::string::npos);
    EXPECT_EQ(program.output().find("\x1b[1m") != std::string::npos, c.bold) << program.output();
  }
}

}  // namespace
}  // namespace zarvel
