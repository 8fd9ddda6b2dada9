// inspect --check over a collection: one line per tape in the order given, whatever the
// number of jobs, a count of the tapes with problems, and no file written.
#include "commands/check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/folder.h"
#include "support/run_binary.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::folder_entries;
using testing::TapeBuilder;

// Runs the built binary over one tape of each kind of outcome and compares the whole of standard
// output, so the wording, the order of the lines and the closing count are all pinned at once.
TEST(CheckTapes, OneLinePerTapeAndACount) {
  const testing::ScopedTempDir scratch;
  const fs::path dir = scratch.path();
  // Returns the full path as text, since the same string serves as an argument and as the name
  // expected in the report. The stream closes on return, so the bytes are on disk before the
  // binary runs.
  const auto write = [&](const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return (dir / name).string();
  };
  const Bytes good_block = testing::spectrum_block(0xFF, Bytes(100, 0x55));
  Bytes bad_block = good_block;
  // One flipped bit in the last byte, the checksum, leaves the block's length and data as they
  // were, so the checksum is the only thing to report.
  bad_block.back() ^= 0x10;
  // A header (6.1 s with its pause) and a block of 102 bytes (3.6 s): 9.7 s.
  const std::string ok = write(
      "ok.tzx",
      TapeBuilder()
          .header()
          .standard(testing::spectrum_block(0x00, testing::spectrum_header_body(3, "x", 100, 0, 0)))
          .standard(good_block)
          .bytes());
  const std::string one_bad =
      write("one_bad.tzx", TapeBuilder().header().standard(good_block).standard(bad_block).bytes());
  const std::string two_bad =
      write("two_bad.tap", TapeBuilder().tap_block(bad_block).tap_block(bad_block).bytes());
  // The raw byte is a block's ID with nothing after it: block 1 reads whole and the file ends 1
  // byte into block 2.
  const std::string cut =
      write("cut.tzx", TapeBuilder().header().pure_tone(2168, 3).raw({0x30}).bytes());
  // The jump is block 2 and its offset is relative: 2 - 1 leads back to block 1, for ever.
  const std::string endless =
      write("endless.tzx", TapeBuilder().header().pure_tone(2168, 3).jump_to_block(-1).bytes());
  const std::string text = write("notes.tap", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  const std::string missing = (dir / "gone.cdt").string();
  // Taken once every tape is written; a name added or lost by the runs below would show against
  // it.
  const std::vector<std::string> before = folder_entries(dir);

  const std::vector<std::string> tapes = {ok, one_bad, two_bad, cut, endless, missing};
  const std::string expected = fmt::format(
      "ok: {} (2 blocks, 0m 10s)\n"
      "bad checksum: {}: block 2\n"
      "bad checksum: {}: block 1 (and 1 more problem)\n"
      "damaged: {}: Failed to parse TextDescription after block 1: the file ends 1 bytes into "
      "block 2, before its length\n"
      "damaged: {}: the tape's flow never ends: block 2 jumps back to block 1\n"
      "damaged: {}: Couldn't open {}: No such file or directory\n"
      "5 of 6 tapes have problems\n",
      ok, one_bad, two_bad, cut, endless, missing, missing);
  // One expected text serves both job counts, so lines printed as tapes finish, rather than in
  // argument order, would fail with 4.
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> args = {"inspect", "--check", "-j", jobs};
    args.insert(args.end(), tapes.begin(), tapes.end());
    const testing::RunResult result = testing::run_zarvel(args);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_EQ(folder_entries(dir), before);

  const testing::RunResult all_ok = testing::run_zarvel({"inspect", "--check", ok});
  // The noun follows the total and the verb the number of bad tapes: "1 tape", but "0 ... have".
  EXPECT_EQ(all_ok.out, fmt::format("ok: {} (2 blocks, 0m 10s)\n0 of 1 tape have problems\n", ok));
  EXPECT_EQ(all_ok.status, 0);
  // A file that is no tape is damaged too; its first problem is the reader's refusal.
  const testing::RunResult refused = testing::run_zarvel({"inspect", "--check", text});
  EXPECT_TRUE(refused.out.starts_with(fmt::format("damaged: {}: ", text))) << refused.out;
  EXPECT_TRUE(refused.out.ends_with("\n1 of 1 tape has problems\n")) << refused.out;
  EXPECT_EQ(refused.status, 1);
}

TEST(CheckTapes, TapeTimes) {
  using std::chrono::milliseconds;
  EXPECT_EQ(tape_time_text(Duration{0}), "0m 00s");
  EXPECT_EQ(tape_time_text(milliseconds(499)), "0m 00s");
  EXPECT_EQ(tape_time_text(milliseconds(500)), "0m 01s");
  // 292.486 s rounds down to 292 s, which is 4 × 60 + 52.
  EXPECT_EQ(tape_time_text(milliseconds(292486)), "4m 52s");
  // 3659.5 s rounds up to 3660 s before it is split, giving 61m 00s and not 60m 60s; minutes run
  // past 59 as there is no hours field.
  EXPECT_EQ(tape_time_text(milliseconds(3600000 + 59500)), "61m 00s");
}

}  // namespace
}  // namespace zarvel
