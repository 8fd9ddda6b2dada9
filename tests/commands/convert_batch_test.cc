// Several tapes in one convert: each gets the WAV file it would get alone, a tape that fails
// is told by name and stops nothing else, and nothing partial is left.
#include "commands/convert_batch.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/tape_builder.h"
#include "support/terminal_program.h"

namespace zarvel {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::run_zarvel;
using testing::ScopedTempDir;
using testing::TapeBuilder;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Every name in `folder` and the folders under it, sorted: temporary files would show here.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Three different tapes, a CDT among them (its own platform; the same signal rules).
void put_three_tapes(const fs::path& dir) {
  put(dir / "a.tzx", TapeBuilder().header().pure_tone(2168, 3001).pause(5).bytes());
  put(dir / "b.cdt", TapeBuilder().header().pulse_sequence({667, 735}).pause(20).bytes());
  put(dir / "c.tzx", TapeBuilder().header().text_description("c").pure_tone(1000, 7).bytes());
}

TEST(ConvertBatch, EachTapeGetsTheWavItWouldGetAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* folder;  // where the WAV files go, relative to the tapes
  };
  const Case cases[] = {
      {"beside the tapes, one at a time", {"-j", "1"}, ""},
      {"beside the tapes, as many as there are cores", {}, ""},
      {"more jobs than tapes", {"-j", "64"}, ""},
      {"into a folder", {"-o", "out/", "--jobs=2"}, "out/"},
      {"signal options reach every tape", {"--invert", "--volume", "30", "-s", "22050"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedTempDir scratch;
    const fs::path dir = scratch.path();
    put_three_tapes(dir);
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "alone");
    std::vector<std::string> options = c.options;
    // A relative folder is taken from the working folder: give it whole.
    for (std::string& option : options) {
      if (option == "out/") option = (dir / "out/").string();
    }
    const auto result = run_zarvel(
        with(with({"convert"}, options),
             {(dir / "a.tzx").string(), (dir / "b.cdt").string(), (dir / "c.tzx").string()}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");  // standard error is no terminal here: no progress either
    for (const char* stem : {"a", "b", "c"}) {
      SCOPED_TRACE(stem);
      const std::string tape =
          (dir / (std::string(stem) + (stem[0] == 'b' ? ".cdt" : ".tzx"))).string();
      const fs::path alone = dir / "alone" / (std::string(stem) + ".wav");
      std::vector<std::string> single = {"convert", "-o", alone.string()};
      for (std::size_t i = 0; i < c.options.size(); ++i) {
        if (c.options[i] == "-o" || c.options[i] == "-j") {
          ++i;  // the batch's own options
        } else if (!c.options[i].starts_with("--jobs")) {
          single.push_back(c.options[i]);
        }
      }
      single.push_back(tape);
      ASSERT_EQ(run_zarvel(single).status, 0);
      const std::string batch_wav = slurp(dir / c.folder / (std::string(stem) + ".wav"));
      EXPECT_GT(batch_wav.size(), 44u);
      EXPECT_TRUE(batch_wav == slurp(alone)) << "differs from the tape converted alone";
    }
    const std::string wavs = c.folder;
    const std::vector<std::string> expected_names = [&] {
      std::vector<std::string> names = {"a.tzx",       "alone", "alone/a.wav", "alone/b.wav",
                                        "alone/c.wav", "b.cdt", "c.tzx",       "out"};
      for (const char* stem : {"a", "b", "c"}) names.push_back(wavs + stem + ".wav");
      std::sort(names.begin(), names.end());
      return names;
    }();
    EXPECT_EQ(entries(dir), expected_names);
  }
}

// A tape that is no tape, one that is not there and one whose output cannot be written fail,
// each on a line with its name; the others convert, and a tape with an unreadable block
// converts with its warning told under its name.
TEST(ConvertBatch, FailuresAreToldByNameAndStopNothing) {
  const ScopedTempDir scratch;
  const fs::path dir = scratch.path();
  put_three_tapes(dir);
  put(dir / "junk.tzx", Bytes(64, 'j'));
  // ~1 MB of WAV, past the file size limit below.
  put(dir / "big.tzx", TapeBuilder().header().pure_tone(2168, 20000).bytes());
  std::ofstream(dir / "big.wav") << "precious";
  // A last block cut short: read up to it, then told.
  put(dir / "cut.tzx", TapeBuilder().header().pure_tone(2168, 5).raw({0x12, 0x78}).bytes());
  const std::string missing = (dir / "missing.tzx").string();
  std::vector<std::string> args = {"convert", "-j", "2"};
  for (const char* name :
       {"a.tzx", "junk.tzx", "b.cdt", "big.tzx", "missing.tzx", "cut.tzx", "c.tzx"}) {
    args.push_back((dir / name).string());
  }
  const auto result = run_zarvel(args, {.env = {}, .file_size_limit = 200000});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  for (const std::string& line :
       {fmt::format("{}: File not in TZX format: bad magic", (dir / "junk.tzx").string()),
        fmt::format("{}: Cannot write output wav file {}: ", (dir / "big.tzx").string(),
                    (dir / "big.wav").string()),
        fmt::format("{0}: Couldn't open {0}: No such file or directory", missing),
        fmt::format("{}: Failed to parse PureTone after block 1", (dir / "cut.tzx").string())}) {
    EXPECT_NE(("\n" + result.err).find("\n" + line), std::string::npos) << line << " in\n"
                                                                        << result.err;
  }
  EXPECT_TRUE(result.err.ends_with("\n3 of 7 tapes were not converted\n")) << result.err;
  EXPECT_EQ(slurp(dir / "big.wav"), "precious");
  EXPECT_EQ(entries(dir),
            (std::vector<std::string>{"a.tzx", "a.wav", "b.cdt", "b.wav", "big.tzx", "big.wav",
                                      "c.tzx", "c.wav", "cut.tzx", "cut.wav", "junk.tzx"}));
}

// Two tapes that would write the same WAV file: the first named keeps it, the other is told.
TEST(ConvertBatch, TapesSharingAnOutputConvertOnce) {
  const ScopedTempDir scratch;
  const fs::path dir = scratch.path();
  put_three_tapes(dir);
  fs::copy_file(dir / "b.cdt", dir / "a.cdt");
  const std::string a_tzx = (dir / "a.tzx").string(), a_cdt = (dir / "a.cdt").string();
  const auto result = run_zarvel({"convert", a_tzx, a_cdt, a_tzx});
  EXPECT_EQ(result.status, 1);
  const std::string wav = (dir / "a.wav").string();
  for (const std::string& line :
       {fmt::format("{}: Cannot open output wav file {}: it is the output of {} too", a_cdt, wav,
                    a_tzx),
        fmt::format("{}: Cannot open output wav file {}: it is the output of {} too", a_tzx, wav,
                    a_tzx)}) {
    EXPECT_NE(result.err.find(line + "\n"), std::string::npos) << line << " in\n" << result.err;
  }
  EXPECT_TRUE(result.err.ends_with("\n2 of 3 tapes were not converted\n")) << result.err;
  ASSERT_EQ(run_zarvel({"convert", "-o", (dir / "alone.wav").string(), a_tzx}).status, 0);
  EXPECT_TRUE(slurp(dir / "a.wav") == slurp(dir / "alone.wav"));
}

// On a terminal, standard error carries a line of progress while the tapes convert, erased at
// the end: what is left on the screen is the failures and the count.
TEST(ConvertBatch, ProgressLineOnATerminalIsErasedAtTheEnd) {
  const ScopedTempDir scratch;
  const fs::path dir = scratch.path();
  put_three_tapes(dir);
  put(dir / "junk.tzx", Bytes(64, 'j'));
  testing::TerminalProgram program(
      {"convert", (dir / "a.tzx").string(), (dir / "junk.tzx").string(), (dir / "c.tzx").string()},
      {}, 200, 10);
  ASSERT_EQ(program.wait(std::chrono::seconds(20)), 1) << program.output();
  EXPECT_NE(program.output().find("\r0/3 done, time left unknown"), std::string::npos)
      << program.output();
  std::vector<std::string> rows;
  for (std::size_t y = 0; y < program.screen().rows(); ++y) {
    if (!program.screen().trimmed_row(y).empty()) rows.push_back(program.screen().trimmed_row(y));
  }
  ASSERT_EQ(rows.size(), 2u) << program.output();
  EXPECT_TRUE(rows[0].starts_with(
      fmt::format("{}: File not in TZX format: bad magic", (dir / "junk.tzx").string())))
      << rows[0];
  EXPECT_EQ(rows[1], "1 of 3 tapes was not converted");
}

// An interrupt in the middle of a batch takes the progress line with it: the shell's prompt
// does not come after a stale line of progress. (The signal is sent, not typed: a typed
// Ctrl+C is echoed by the terminal at a moment of its own choosing.)
TEST(ConvertBatch, ProgressLineOnATerminalIsErasedByAnInterrupt) {
  const ScopedTempDir scratch;
  const fs::path dir = scratch.path();
  // 65.5 s of pause at 8 MHz: a 1 GB WAV each, far longer to write than the test waits.
  const Bytes tape = TapeBuilder().header().pause(65535).bytes();
  put(dir / "a.tzx", tape);
  put(dir / "b.tzx", tape);
  testing::TerminalProgram program(
      {"convert", "-s", "8000000", (dir / "a.tzx").string(), (dir / "b.tzx").string()}, {}, 200,
      10);
  ASSERT_TRUE(program.run_until(
      [](const testing::ScreenModel& screen) {
        return screen.trimmed_row(0).find(" done") != std::string::npos;
      },
      std::chrono::seconds(20)))
      << program.output();
  program.send_signal(SIGINT);
  ASSERT_EQ(program.wait(std::chrono::seconds(20)), 128 + SIGINT) << program.output();
  for (std::size_t y = 0; y < program.screen().rows(); ++y) {
    EXPECT_EQ(program.screen().trimmed_row(y), "") << "row " << y << "\n" << program.output();
  }
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.tzx", "b.tzx"}));
}

}  // namespace
}  // namespace zarvel
