/*
 * Checks how a tape's format is told from its bytes and its name, and how a TAP file's chain of
 * length-prefixed blocks is read. The built tests put bytes together with TapeBuilder, write them
 * under a chosen suffix and read them back with testing::read_tape, which gives the tape and a
 * report together. A clean read leaves the report empty; damage adds a failure line and keeps the
 * blocks before it. The sizes and offsets in the expected messages follow from the lengths of
 * kHeader and kData.
 */
#include "tape/tape_file.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::TapeBuilder;

std::vector<std::string> texts(const TzxData& tape) {
  std::vector<std::string> out;
  for (const BlockPtr& block : tape.blocks) out.push_back(block->text());
  return out;
}

// The first line of the report: a failure line, or the reader's failure message.
std::string first_line(const std::string& report) { return report.substr(0, report.find('\n')); }

// 19 bytes: the flag, a 17-byte header body and the checksum. kData below is 5 bytes: the flag,
// three data bytes and the checksum. Changing either one changes the numbers in the expected
// texts.
const Bytes kHeader =
    testing::spectrum_block(0x00, testing::spectrum_header_body(0, "hello", 3, 10, 3));
const Bytes kData = testing::spectrum_block(0xFF, Bytes{1, 2, 3});

// The rows fix an order of decisions: TZX magic wins over the name, then a chain that fits the
// file exactly is a TAP under any name. The .tap suffix matters only for a chain that doesn't fit,
// and even then a first block must be there: an empty or one-byte .tap gets the TZX error.
TEST(ReadTapeFile, TellsTheFormatByContentThenByTheTapRules) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string suffix;
    std::string header;  // empty: the file is no tape
    std::string report;  // first line
  };
  const Bytes chain = TapeBuilder().tap_block(kHeader).tap_block(kData).bytes();
  Bytes broken = chain;
  // The second block loses its checksum byte, so 6 of its 7 bytes are left; both figures count the
  // two length bytes.
  broken.pop_back();
  const Bytes tzx = TapeBuilder().header().standard(kData).bytes();
  // Under .bin the broken chain is judged as a TZX file, so the magic error shows its first eight
  // bytes: the length 19 as 19, 0, then the flag, the type and "hell".
  const Case cases[] = {
      {"a TZX file named .tap", tzx, ".tap", "TZX version 1.20", ""},
      {"a TAP chain named .tap", chain, ".tap", "TAP file", ""},
      {"a TAP chain under another name", chain, ".bin", "TAP file", ""},
      {"a TAP chain named in capitals", chain, ".TAP", "TAP file", ""},
      {"a broken chain named .tap is a damaged TAP", broken, ".tap", "TAP file",
       "Failed to parse TAP block after block 1: the file ends 6 bytes into block 2, which "
       "declares 7"},
      {"a broken chain under another name", broken, ".bin", "",
       "File not in TZX format: bad magic at 0x0: [19, 0, 0, 0, 104, 101, 108, 108]"},
      {"an empty file named .tap",
       {},
       ".tap",
       "",
       "File not in TZX format: failed to fill whole buffer"},
      {"one byte named .tap",
       {0x05},
       ".tap",
       "",
       "File not in TZX format: failed to fill whole buffer"},
      {"a chain of one empty block", {0x00, 0x00}, ".bin", "TAP file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = TapeBuilder().raw(c.bytes).write(c.suffix);
    const testing::ReadTape read = testing::read_tape(file.path());
    EXPECT_EQ(first_line(read.report), c.report);
    // A file that is no tape has no header to compare; its row rests on the report alone.
    if (!c.header.empty()) {
      EXPECT_EQ(header_text(read.tape.header), c.header);
    }
  }
}

// The empty third block is just a zero length word. It still counts as a block and must not end
// the chain.
TEST(ReadTap, BlocksSoundAsStandardSpeedDataWithTheUsualPause) {
  const auto file = TapeBuilder().tap_block(kHeader).tap_block(kData).tap_block({}).write(".tap");
  const testing::ReadTape read = testing::read_tape(file.path());
  EXPECT_EQ(read.report, "");
  EXPECT_EQ(texts(read.tape),
            (std::vector<std::string>{"StandardSpeedDataBlock: 19 bytes, pause 1000ms",
                                      "StandardSpeedDataBlock: 5 bytes, pause 1000ms",
                                      "StandardSpeedDataBlock: 0 bytes, pause 1000ms"}));
  for (const BlockPtr& block : read.tape.blocks) EXPECT_EQ(block->id(), 0x10);
}

// The TAP blocks sound exactly as the same bytes in standard speed data blocks of a TZX file.
TEST(ReadTap, SoundsAsTheSameBlocksInATzxFile) {
  const auto tap = TapeBuilder().tap_block(kHeader).tap_block(kData).write(".tap");
  const auto tzx = TapeBuilder().header().standard(kHeader).standard(kData).write();
  const TzxData from_tap = testing::read_tape(tap.path()).tape;
  const TzxData from_tzx = testing::read_tape(tzx.path()).tape;
  ASSERT_EQ(from_tap.blocks.size(), 2u);
  const ConfigRef config = make_config();
  // Each file keeps its own running level: a block starts at the level the one before it left, so
  // a difference in end_level would carry into the next block's waveforms.
  bool tap_level = false;
  bool tzx_level = false;
  for (std::size_t i = 0; i < 2; ++i) {
    const auto tap_waves = from_tap.blocks[i]->waveforms(config, tap_level);
    const auto tzx_waves = from_tzx.blocks[i]->waveforms(config, tzx_level);
    // Stops the test before the loop below could index past the shorter list.
    ASSERT_EQ(tap_waves.size(), tzx_waves.size());
    for (std::size_t w = 0; w < tap_waves.size(); ++w) {
      EXPECT_EQ(tap_waves[w]->duration(), tzx_waves[w]->duration());
      EXPECT_EQ(tap_waves[w]->text(), tzx_waves[w]->text());
    }
    tap_level = from_tap.blocks[i]->end_level(config, tap_level);
    tzx_level = from_tzx.blocks[i]->end_level(config, tzx_level);
  }
}

TEST(ReadTap, ABrokenChainKeepsTheBlocksBeforeItAndNamesTheBlock) {
  // 2 + 19 + 2 + 5 = 28, the offset just past the second block, where the tail begins.
  const std::size_t end = 2 + kHeader.size() + 2 + kData.size();
  struct Case {
    const char* what;
    Bytes tail;
    std::string failure;
  };
  // The length word is little-endian: 0x00, 0xFF is 65280, and with its own two bytes the block
  // declares 65282, of which the tail holds 5.
  const Case cases[] = {
      {"a cut length",
       {0x13},
       fmt::format("Failed to parse trailing bytes after block 2: 1 byte at byte {} forms no "
                   "block",
                   end)},
      {"a length beyond the end",
       {0x00, 0xFF, 1, 2, 3},
       "Failed to parse TAP block after block 2: the file ends 5 bytes into block 3, which "
       "declares 65282"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = TapeBuilder().tap_block(kHeader).tap_block(kData).raw(c.tail).write(".tap");
    const testing::ReadTape read = testing::read_tape(file.path());
    EXPECT_EQ(read.tape.blocks.size(), 2u);
    EXPECT_EQ(testing::failure_lines(read.report), std::vector<std::string>{c.failure});
  }
}

TEST(ReadTap, RealFiles) {
  struct Case {
    const char* name;
    std::size_t blocks;
    bool damaged;
  };
  const Case cases[] = {
      {"currah_uspeech_v2.tap", 4, false},
      {"dizzy7_ckd.tap", 5, false},
      {"genie128_badsum.tap", 8, false},  // bad checksums are the loader's business
      {"lsp_warajevo_offset.tap", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = testing::extended_tape(c.name);
    // The skip returns from the whole test, so one absent file also leaves out the rows after it.
    if (path.empty()) GTEST_SKIP() << "no extended tapes";
    const testing::ReadTape read = testing::read_tape(path);
    EXPECT_EQ(header_text(read.tape.header), "TAP file");
    EXPECT_EQ(read.tape.blocks.size(), c.blocks);
    // A damaged tape gives exactly one failure line, and its block count covers the blocks read
    // before the damage.
    EXPECT_EQ(testing::failure_lines(read.report).size(), c.damaged ? 1u : 0u) << read.report;
  }
}

}  // namespace
}  // namespace zarvel
