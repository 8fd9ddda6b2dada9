/*
 * Checks the reading of TZX files: the header, the block sequence, unknown identifiers, and what
 * is reported when a file is cut or a block is malformed. Small tapes are built byte by byte so
 * that the expected offsets and lengths can be worked out by hand. Real tapes are then checked
 * against the block ids listed in SOURCES.md, which listed_block_ids parses and block_id_counts
 * reproduces in the same notation. The last test also plays the CSW and generalized data blocks of
 * further tapes. Tests on real tapes skip themselves when the directories are absent.
 */
#include "tape/tzx_data.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::TapeBuilder;

// Splits the result of read_tape so that a test can hold the tape as a constant; `report` must not
// be null and is overwritten.
TzxData read_file(const std::filesystem::path& path, std::string* report) {
  testing::ReadTape read = testing::read_tape(path);
  *report = std::move(read.report);
  // A member of a local isn't moved by a plain return, so the move is spelled out.
  return std::move(read.tape);
}

TEST(ReadTzx, HeaderOnlyGivesNoBlocksAndNoMessage) {
  const auto file = TapeBuilder().header(2, 0).write();
  std::string report;
  const TzxData tape = read_file(file.path(), &report);
  EXPECT_TRUE(tape.blocks.empty());
  EXPECT_EQ(report, "");
  EXPECT_EQ(header_text(tape.header), "TZX version 2.0");
}

// Each of these bodies follows a 32-bit length, which lets the reader step over a block it doesn't
// know. A wrong step would read 1, 2, 3 or 9, 9 as identifiers and change the block count.
TEST(ReadTzx, UndefinedAndUnsupportedIdentifiersKeepTheirBodies) {
  const auto file = TapeBuilder()
                        .header()
                        .u8(0x29)
                        .u32(3)
                        .raw({1, 2, 3})
                        .u8(0xFF)
                        .u32(0)
                        .u8(0x16)
                        .u32(2)
                        .raw({9, 9})
                        .write();
  std::string report;
  const TzxData tape = read_file(file.path(), &report);
  EXPECT_EQ(report, "");
  ASSERT_EQ(tape.blocks.size(), 3u);
  EXPECT_EQ(tape.blocks[0]->text(), "UndefinedBlockTypeBlock: 41 (0x29)");
  // An undefined block answers 0xFF whatever identifier the file held; the real one is kept in its
  // text. The unsupported block below keeps its own id.
  EXPECT_EQ(tape.blocks[0]->id(), 0xFF);
  EXPECT_EQ(tape.blocks[1]->text(), "UndefinedBlockTypeBlock: 255 (0xff)");
  EXPECT_EQ(tape.blocks[2]->text(), "UnsupportedBlockTypeBlock: C64ROMTypeDataBlock (0x16)");
  EXPECT_EQ(tape.blocks[2]->id(), 0x16);
}

// The declared size counts the identifier and the length field: 1 + 4 + 4294967295 = 4294967300.
// In 32 bits that sum would wrap to 4 and seem to fit the 7 bytes present.
TEST(ReadTzx, HugeDeclaredLengthIsACutTapeReadNoFurther) {
  const auto file = TapeBuilder().header().u8(0x17).u32(0xFFFFFFFF).raw({1, 2}).write();
  std::string report;
  const TzxData tape = read_file(file.path(), &report);
  EXPECT_TRUE(tape.blocks.empty());
  EXPECT_EQ(testing::failure_lines(report),
            std::vector<std::string>{"Failed to parse C64TurboTapeDataBlock after block 0: the "
                                     "file ends 7 bytes into block 1, which declares 4294967300"});
}

std::vector<std::string> texts(const TzxData& tape) {
  std::vector<std::string> out;
  for (const BlockPtr& block : tape.blocks) out.push_back(block->text());
  return out;
}

// A last block cut short ends the tape: its remaining bytes are its own, never read as
// blocks (0x22 needs no body and would read as a GroupEnd each time).
TEST(ReadTzx, ATruncatedLastBlockEndsTheTape) {
  // The text block declares 1 + 1 + 5 = 7 bytes and has 5: its identifier, its length and three of
  // the five characters. Those three are also valid block identifiers, so reading on would show up
  // as extra blocks.
  const auto file =
      TapeBuilder().header().pure_tone(2168, 3).raw({0x30, 0x05, 0x22, 0x13, 0x22}).write();
  std::string report;
  const TzxData tape = read_file(file.path(), &report);
  EXPECT_EQ(texts(tape), (std::vector<std::string>{"PureTone: 2168*3"}));
  EXPECT_EQ(testing::failure_lines(report),
            (std::vector<std::string>{"Failed to parse TextDescription after block 1: the file "
                                      "ends 5 bytes into block 2, which declares 7"}));
}

TEST(ReadTzx, FailureInTheFirstBlockReportsBlockZero) {
  // The glue magic has one wrong letter, f for e. It starts at 0xb, after the 10-byte header and
  // the identifier byte.
  const auto file = TapeBuilder().header().u8(0x5A).text("XTapf!").raw({0x1A, 1, 20}).write();
  std::string report;
  const TzxData tape = read_file(file.path(), &report);
  EXPECT_TRUE(tape.blocks.empty());
  // The magic failure is one line; the body bytes then read as nothing whole.
  EXPECT_EQ(testing::failure_lines(report).front(),
            "Failed to parse GlueBlock after block 0: bad magic at 0xb: "
            "[88, 84, 97, 112, 102, 33, 26]");
}

// The block kinds size themselves in different ways, and the loop end and group end have no body
// at all. A length misjudged in one block would shift every identifier after it, so comparing the
// whole sequence checks the sizes as well.
TEST(ReadTzx, BlocksOfEveryKindFollowEachOther) {
  const testing::Bytes data = {0x00, 0x01};
  const auto file = TapeBuilder()
                        .header()
                        .standard(data, 0)
                        .group_start("g")
                        .select_block({{1, "a"}})
                        .archive_info({{0x02, "me"}})
                        .loop_start(2)
                        .pure_data(855, 1710, 8, 0, data)
                        .loop_end()
                        .group_end()
                        .glue()
                        .text_description("end")
                        .write();
  std::string report;
  const TzxData tape = read_file(file.path(), &report);
  EXPECT_EQ(report, "");
  std::vector<std::uint8_t> ids;
  for (const BlockPtr& block : tape.blocks) ids.push_back(block->id());
  EXPECT_EQ(
      ids, (std::vector<std::uint8_t>{0x10, 0x21, 0x28, 0x32, 0x24, 0x14, 0x25, 0x22, 0x5A, 0x30}));
}

// The shared tapes and the block ids their SOURCES.md lists, as "id x count" pieces.
std::map<std::string, std::string> listed_block_ids() {
  // Stays empty if the file can't be opened, since the loop then reads no line. If a name appears
  // in two rows, the later row wins.
  std::map<std::string, std::string> listed;
  std::ifstream sources(testing::shared_tape("SOURCES.md"));
  std::string line;
  while (std::getline(sources, line)) {
    if (!line.starts_with("| ")) continue;
    // The name runs from column 2 to the next space. Heading rows drop out at the suffix test
    // below.
    const std::string file = line.substr(2, line.find(' ', 2) - 2);
    if (!file.ends_with(".tzx") && !file.ends_with(".cdt")) continue;
    // The search starts one before the closing bar, so it finds the bar that opens the last cell.
    // In "| a.tzx | 10 |", 14 characters long, that is position 8, and the 4 characters after it,
    // " 10 ", are trimmed to "10". The row must end in its bar, with no trailing space.
    const std::size_t last = line.rfind('|', line.size() - 2);
    std::string ids = line.substr(last + 1, line.size() - last - 2);
    ids.erase(0, ids.find_first_not_of(' '));
    // For a blank cell the search finds nothing, and adding 1 to npos gives 0, so the result is an
    // empty string.
    ids.erase(ids.find_last_not_of(' ') + 1);
    listed[file] = ids;
  }
  return listed;
}

// "10×2 11×1 32×1": upper-case hexadecimal ids in increasing order with their counts.
std::string block_id_counts(const TzxData& tape) {
  // The map's order gives the increasing ids that the listed pieces are compared with as one
  // string.
  std::map<std::uint8_t, int> counts;
  for (const BlockPtr& block : tape.blocks) ++counts[block->id()];
  std::ostringstream out;
  for (const auto& [id, count] : counts) {
    if (out.tellp() > 0) out << ' ';
    // The id is widened to int because a std::uint8_t would print as a character. The base goes
    // back to decimal before the count, or twelve blocks would print as C.
    out << std::uppercase << std::hex << int{id} << std::dec << "\u00d7" << count;
  }
  return out.str();
}

TEST(ReadTzx, SharedTapesReadAsTheirSourcesList) {
  const auto tapes = testing::shared_tapes();
  if (tapes.empty()) GTEST_SKIP() << "no shared tapes";
  const std::map<std::string, std::string> listed = listed_block_ids();
  // Truncated tapes. The archive info one declares two entries but its length holds one, so
  // the second runs past the block.
  // The generalized data one declares 0x40000000 data symbols and holds one byte.
  const std::vector<std::string> damaged = {"lsp_invalid.tzx", "lsp_invalid_archiveinfo.tzx",
                                            "lsp_invalid_custominfo.tzx", "lsp_invalid_gdb.tzx",
                                            "lsp_invalid_hwinfo.tzx"};
  for (const auto& path : tapes) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const testing::ReadTape read = testing::read_tape(path);
    // A damaged tape only has to report a failure; it needs no row in SOURCES.md, as the loop
    // moves on before the lookup.
    if (std::find(damaged.begin(), damaged.end(), name) != damaged.end()) {
      EXPECT_FALSE(testing::failure_lines(read.report).empty());
      continue;
    }
    EXPECT_EQ(read.report, "");
    // Must come before at(), which throws for a name that isn't listed.
    ASSERT_TRUE(listed.contains(name)) << "not in SOURCES.md";
    EXPECT_EQ(block_id_counts(read.tape), listed.at(name));
  }
}

}  // namespace
}  // namespace zarvel

namespace zarvel {
namespace {

// The real tapes beside the shared ones that hold generalized data and CSW blocks: every block
// reads, and every such block sounds.
TEST(ReadTzx, ExtendedTapesWithGeneralizedAndCswBlocksReadAndSound) {
  const std::filesystem::path shared = testing::shared_tape("");
  // For a path ending in a slash, the first parent_path drops only the empty last name and the
  // second drops the directory itself, giving its sibling.
  const std::filesystem::path dir = shared.parent_path().parent_path() / "tapes-extended";
  // With an empty shared path, `dir` would be relative to the working directory, so that case is
  // tested separately.
  if (shared.empty() || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "no extended tapes";
  for (const char* name : {"zasm_tzx_demo.tzx", "zx80_acey.tzx", "zx81_usine.tzx"}) {
    SCOPED_TRACE(name);
    const testing::ReadTape read = testing::read_tape(dir / name);
    EXPECT_EQ(read.report, "");
    int sounding = 0;
    for (const BlockPtr& block : read.tape.blocks) {
      // 0x18 is a CSW recording and 0x19 generalized data.
      if (block->id() != 0x18 && block->id() != 0x19) continue;
      std::size_t samples = 0;
      std::vector<float> chunk(4096);
      // Each waveform is drained chunk by chunk until fill returns 0, so the whole block is
      // decoded rather than just its start.
      for (const WaveformPtr& waveform : block->waveforms(make_config(), true)) {
        while (const std::size_t n = waveform->fill(chunk)) samples += n;
      }
      EXPECT_GT(samples, 0u) << block->text();
      ++sounding;
    }
    // Without this, a tape in which neither kind was found would pass with nothing checked.
    EXPECT_GT(sounding, 0);
  }
}

}  // namespace
}  // namespace zarvel
