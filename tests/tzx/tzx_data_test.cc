/*
 * Small tape files are built on disk, parsed with read_tzx, and checked for both the blocks
 * returned and the messages written. The read_file helper joins the two results, so a test can
 * tell a quiet success from a parse that stopped with a report.
 */
#include "tzx/tzx_data.h"

#include <gtest/gtest.h>

#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::TapeBuilder;

// Messages go to a temporary stream, which is rewound before being read back, since a stream must
// be repositioned between writing and reading. Old text in `report` is dropped.
TzxData read_file(const std::filesystem::path& path, std::string* report) {
  std::FILE* errors = std::tmpfile();
  TzxData tape = read_tzx(FilePtr(std::fopen(path.c_str(), "rb")), errors);
  std::rewind(errors);
  report->clear();
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, errors)) > 0) report->append(buffer, n);
  std::fclose(errors);
  return tape;
}

TEST(ReadTzx, HeaderOnlyGivesNoBlocksAndNoMessage) {
  const auto file = TapeBuilder().header(2, 0).write();
  std::string report;
  const TzxData tape = read_file(file.path(), &report);
  EXPECT_TRUE(tape.blocks.empty());
  EXPECT_EQ(report, "");
  EXPECT_EQ(header_text(tape.header), "TZX version 2.0");
}

TEST(ReadTzx, UndefinedAndUnsupportedIdentifiersKeepTheirBodies) {
  // Each body follows a 32-bit length. If the bytes 1, 2, 3 were not consumed, they would be taken
  // for block identifiers and the count of 3 would fail.
  const auto file = TapeBuilder()
                        .header()
                        .u8(0x29)
                        .u32(3)
                        .raw({1, 2, 3})
                        .u8(0xFF)
                        .u32(0)
                        .u8(0x18)
                        .u32(2)
                        .raw({9, 9})
                        .write();
  std::string report;
  const TzxData tape = read_file(file.path(), &report);
  EXPECT_EQ(report, "");
  ASSERT_EQ(tape.blocks.size(), 3u);
  EXPECT_EQ(tape.blocks[0]->text(), "UndefinedBlockTypeBlock: 41 (0x29)");
  // The identifier read, 0x29, survives in the text, while id() gives 0xFF for an undefined block.
  EXPECT_EQ(tape.blocks[0]->id(), 0xFF);
  EXPECT_EQ(tape.blocks[1]->text(), "UndefinedBlockTypeBlock: 255 (0xff)");
  EXPECT_EQ(tape.blocks[2]->text(), "UnsupportedBlockTypeBlock: CSWRecording (0x18)");
  EXPECT_EQ(tape.blocks[2]->id(), 0x18);
}

TEST(ReadTzx, HugeDeclaredLengthFailsAtTheEndOfTheFile) {
  // The block claims 4294967295 bytes but has two.
  const auto file = TapeBuilder().header().u8(0x18).u32(0xFFFFFFFF).raw({1, 2}).write();
  std::string report;
  const TzxData tape = read_file(file.path(), &report);
  EXPECT_TRUE(tape.blocks.empty());
  EXPECT_NE(report.find("Failed to parse CSWRecording after block 0: \n"), std::string::npos);
  EXPECT_NE(report.find("Error: not enough bytes in reader"), std::string::npos);
  EXPECT_NE(report.find("While parsing field 'payload' in UnsupportedBlockTypeBlock"),
            std::string::npos);
}

}  // namespace
}  // namespace zarvel
