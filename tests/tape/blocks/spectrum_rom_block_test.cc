// The ROM's view of a standard speed block: the decoded header of a header block and the
// checksum every block carries, as the listing shows them.
#include "tape/blocks/spectrum_rom_block.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cpc/cpc.h"
#include "support/block_reading.h"
#include "support/cpc_record_builder.h"
#include "support/tape_builder.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/standard_speed_data_block.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::spectrum_block;
using testing::spectrum_header_body;
using testing::TapeBuilder;

// A whole header block: flag 0x00, the 17-byte body and the checksum, 19 bytes in all. The
// checksum is computed here, so the cases get a valid one unless they overwrite it.
Bytes header(std::uint8_t type, std::string_view name, std::uint16_t length, std::uint16_t param1,
             std::uint16_t param2 = 32768) {
  return spectrum_block(0x00, spectrum_header_body(type, name, length, param1, param2));
}

// The same bytes with the last one changed.
Bytes with_checksum(Bytes bytes, std::uint8_t checksum) {
  // The block must not be empty. It arrives by value, so the caller's copy keeps its checksum.
  bytes.back() = checksum;
  return bytes;
}

// Checks which lines a standard speed block adds under its main text: a decoded header, a bad
// checksum, both, or nothing. A good checksum adds no line.
TEST(SpectrumRomBlock, DetailLinesOfStandardSpeedBlocks) {
  struct Case {
    const char* name;
    Bytes data;
    std::vector<std::string> details;
  };
  // The meaning of param1 depends on the type. For a program it is the autostart line: 32767 is
  // still shown as LINE, 32768 and above are not. For bytes it is the start address, printed
  // before the length, as in 16384,6912. For arrays its high byte holds the letter: 0x81 & 0x1F =
  // 1 gives a, 0xDA & 0x1F = 26 gives z. The name with control characters is split into two
  // literals because \x7f would otherwise take the following a and b as hex digits. Decoding needs
  // flag 0x00, a 17-byte body and a known type; the cases near the end each break one of these.
  const Case cases[] = {
      {"program with an autostart line",
       header(0, "Rana Rama ", 320, 0, 302),
       {"SpectrumHeader: Program \"Rana Rama \" LINE 0"}},
      {"program that does not start: no LINE",
       header(0, "loader", 100, 32768, 100),
       {"SpectrumHeader: Program \"loader    \""}},
      {"autostart 65535 does not start either",
       header(0, "x", 1, 65535, 1),
       {"SpectrumHeader: Program \"x         \""}},
      {"last line that starts",
       header(0, "x", 1, 32767, 1),
       {"SpectrumHeader: Program \"x         \" LINE 32767"}},
      {"bytes",
       header(3, "SCREEN$", 6912, 16384),
       {"SpectrumHeader: Bytes \"SCREEN$   \" CODE 16384,6912"}},
      // The variable's letter sits in bits 0 to 4 of the high byte: 0x81 is a, 0xDA is z$.
      {"number array",
       header(1, "data", 50, 0x8100),
       {"SpectrumHeader: Number array \"data      \" DATA a()"}},
      {"character array",
       header(2, "names", 20, 0xDA00),
       {"SpectrumHeader: Character array \"names     \" DATA z$()"}},
      // Bits 0 to 4 at 31 make DEL, which must not reach the terminal either.
      {"an array letter out of a to z",
       header(1, "x", 1, 0x9F00),
       {"SpectrumHeader: Number array \"x         \" DATA ␡()"}},
      {"a name trying to act on the terminal is made safe",
       header(3,
              "\x1b[2J\x7f"
              "ab",
              1, 0),
       {"SpectrumHeader: Bytes \"␛[2J␡ab   \" CODE 0,1"}},
      {"a bad checksum is shown beside the header",
       with_checksum(header(3, "x", 5, 6), 0x42),
       {"SpectrumHeader: Bytes \"x         \" CODE 6,5",
        "Checksum: BAD (stored 0x42, computed 0x" +
            fmt::format("{:02x}",
                        spectrum_block(0x00, spectrum_header_body(3, "x", 5, 6, 32768)).back()) +
            ")"}},
      {"data block with a good checksum: no line", spectrum_block(0xFF, Bytes{1, 2, 3}), {}},
      {"data block with a bad checksum",
       with_checksum(spectrum_block(0xFF, Bytes{1, 2, 3}), 0),
       {"Checksum: BAD (stored 0x00, computed 0xff)"}},
      {"19 bytes with flag 0xFF are data, not a header",
       spectrum_block(0xFF, spectrum_header_body(3, "x", 1, 0, 0)),
       {}},
      {"a header of an unknown type is not decoded",
       spectrum_block(0x00, spectrum_header_body(4, "x", 1, 0, 0)),
       {}},
      {"a header body of 18 bytes is not a header", spectrum_block(0x00, Bytes(18, 0x20)), {}},
      {"one byte: no flag and checksum both",
       Bytes{0x00},
       {"Checksum: BAD (1 byte: no room for a flag and a checksum)"}},
      {"no bytes", Bytes{}, {"Checksum: BAD (0 bytes: no room for a flag and a checksum)"}},
      {"two bytes: a flag and its checksum", Bytes{0x55, 0x55}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The size in the expected text comes from the case's data, so it counts the flag and the
    // checksum too.
    testing::expect_block_reads_as(
        TapeBuilder().standard(c.data, 1000).bytes(),
        fmt::format("StandardSpeedDataBlock: {} bytes, pause 1000ms", c.data.size()), c.details);
  }
}

// A CPC record in a standard speed block has CRCs of its own: its line, and no XOR checksum.
TEST(SpectrumRomBlock, CpcRecordsKeepTheirOwnCheck) {
  // Value-initialised, so every field not set here is zero.
  CPCHeader cpc{};
  cpc.filename = testing::cpc_filename("GAME");
  const Bytes record = testing::make_cpc_record(0x2C, testing::cpc_header_segment(cpc));
  const auto read = testing::read_one_block(TapeBuilder().standard(record).bytes());
  ASSERT_TRUE(read.block);
  const std::vector<std::string> details = testing::detail_lines(**read.block);
  // Exactly one line proves that no checksum line was added, and it must hold before details[0] is
  // read.
  ASSERT_EQ(details.size(), 1u);
  // Only the start is compared, as the rest of the line is not what this test is about; the full
  // line is printed on failure.
  EXPECT_TRUE(details[0].starts_with("CPCHeader: GAME")) << details[0];
  const auto* block = record_of<StandardSpeedDataBlock>(**read.block);
  ASSERT_NE(block, nullptr);
  // An empty result means the XOR check does not apply, which differs from a check that failed.
  EXPECT_FALSE(block_checksum(*block).has_value());
}

// Tests the checksum function directly, without a tape block or listing text around it.
TEST(SpectrumRomBlock, ChecksumValues) {
  struct Case {
    Bytes bytes;
    bool ok;
    std::optional<std::uint8_t> stored;
    std::uint8_t computed;
  };
  // The checksum is the XOR of all bytes before the last: 0xFF ^ 0x01 ^ 0x02 = 0xFC. With fewer
  // than two bytes there is no room for one, so stored is empty and ok is false, even though
  // computed is 0x00.
  const Case cases[] = {
      {{0xFF, 0x01, 0x02, 0xFC}, true, 0xFC, 0xFC},
      {{0xFF, 0x01, 0x02, 0x00}, false, 0x00, 0xFC},
      {{0x00, 0x00}, true, 0x00, 0x00},
      {{0x00}, false, std::nullopt, 0x00},
      {{}, false, std::nullopt, 0x00},
  };
  for (const Case& c : cases) {
    // The leading :: is needed: inside zarvel, plain testing names zarvel::testing and not
    // GoogleTest's namespace.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const SpectrumChecksum checksum = spectrum_checksum(c.bytes);
    EXPECT_EQ(checksum.ok, c.ok);
    // Compared as optionals, so a missing checksum is not mistaken for a stored 0x00.
    EXPECT_EQ(checksum.stored, c.stored);
    EXPECT_EQ(checksum.computed, c.computed);
  }
}

}  // namespace
}  // namespace zarvel
