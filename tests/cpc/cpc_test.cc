/*
 * Checks how raw tape payloads are recognised as CPC header and data records and described in one
 * line. Small helpers build a good record (a sync byte, 256-byte segments each followed by two CRC
 * bytes, a 4-byte trailer) and others spoil it in one place, so that a rejection has a single
 * cause. Tables of cases go through cpc_detail_line, and one test looks at the parsed result of
 * read_cpc_record. The last test walks real tape files with its own block parser, so the expected
 * lines also rest on data the builders did not make.
 */
#include "cpc/cpc.h"

#include <stdio.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cpc_record_builder.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::cpc_filename;
using testing::cpc_header_segment;
using testing::make_cpc_record;

// The tests copy this header and alter the copy, so a change here also changes the expected lines
// below.
const CPCHeader kHeader{
    .filename = cpc_filename("ZYNAPS"),
    .block_number = 1,
    .last_block = true,
    .file_type = 1,
    .data_length = 288,
    .data_location = 0x0170,
    .first_block = true,
    .logical_length = 288,
    .entry_address = 0xABCD,
};

Bytes header_record(const CPCHeader& header) {
  return make_cpc_record(0x2C, cpc_header_segment(header));
}

// The bytes repeat every 256, so full segments are alike. A size that is not a multiple of 256
// comes out padded: 300 is read back as 512.
Bytes data_record(std::size_t size) {
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 13);
  return make_cpc_record(0x16, data);
}

// Flips one bit, so the byte is sure to differ whatever it held; at() throws on an index outside
// the record.
Bytes changed(Bytes bytes, std::size_t index) {
  bytes.at(index) ^= 0x40;
  return bytes;
}

Bytes with_sync(Bytes bytes, std::uint8_t sync) {
  bytes.at(0) = sync;
  return bytes;
}

Bytes appended(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end() - 4, more.begin(), more.end());  // before the trailer
  return bytes;
}

TEST(CpcDetailLine, RecognisesOnlyWellFormedRecords) {
  const std::string header_line =
      "CPCHeader: ZYNAPS           block 1 (type: 1; len: 288/288; loc: 0170; ent: abcd)";
  const Bytes header = header_record(kHeader);
  // A second segment with a wrong CRC: 256 bytes and two CRC bytes that do not match.
  Bytes bad_segment(258, 0x55);
  struct Case {
    const char* what;
    Bytes payload;
    std::optional<std::string> line;
  };
  // Offsets are 1 for the sync byte plus a place in the segments: 1 + 40 is a data byte, 1 + 257
  // the second CRC byte, and 1 + 258 + 3 a data byte of the second segment.
  const Case cases[] = {
      {"header record", header, header_line},
      {"header with a data byte changed", changed(header, 1 + 40), std::nullopt},
      {"header with a CRC byte changed", changed(header, 1 + 257), std::nullopt},
      {"header record reads only its first segment", appended(header, bad_segment), header_line},
      {"data record of two segments", data_record(512), "CPCData: 512 bytes"},
      {"data record padded to a whole segment", data_record(300), "CPCData: 512 bytes"},
      {"data record with a bad second segment", changed(data_record(512), 1 + 258 + 3),
       std::nullopt},
      {"empty data record", make_cpc_record(0x16, {}), "CPCData: 0 bytes"},
      {"empty header record", make_cpc_record(0x2C, {}), std::nullopt},
      {"other sync byte", with_sync(data_record(256), 0x87), std::nullopt},
      {"one byte too many",
       [] {
         // A one-segment record is 1 + 258 + 4 = 263 bytes; with 264 the part between sync and
         // trailer is no longer whole segments.
         Bytes b = data_record(256);
         b.push_back(0);
         return b;
       }(),
       std::nullopt},
      {"shorter than sync and trailer", {0x16, 0xFF, 0xFF, 0xFF}, std::nullopt},
      {"nothing", {}, std::nullopt},
      {"Spectrum header block",
       testing::spectrum_block(0x00, testing::spectrum_header_body(0, "ZYNAPS", 288, 10, 288)),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cpc_detail_line(c.payload), c.line);
  }
}

TEST(CpcDetailLine, HeaderFields) {
  struct Case {
    CPCHeader header;
    std::string line;
  };
  CPCHeader long_name = kHeader;
  long_name.filename = cpc_filename("ABCDEFGHIJKLMNOP");  // 16 bytes, no NUL
  CPCHeader after_nul = kHeader;
  after_nul.filename = cpc_filename("GAME\0HIDDEN");
  // Index 4 is the NUL that ends GAME, so this byte lies behind it and must not reach the line.
  after_nul.filename[5] = 'X';
  CPCHeader controls = kHeader;
  controls.filename = cpc_filename("\x1b[2J\xff");  // ESC [ 2 J and an invalid byte
  CPCHeader wide = kHeader;
  // Large values and zeros show the formats: block, type and lengths in plain decimal, addresses
  // as four hex digits, so zero prints as 0000.
  wide.block_number = 255;
  wide.file_type = 22;
  wide.data_length = 65535;
  wide.logical_length = 0;
  wide.data_location = 0xFFFF;
  wide.entry_address = 0;
  const Case cases[] = {
      {long_name,
       "CPCHeader: ABCDEFGHIJKLMNOP block 1 (type: 1; len: 288/288; loc: 0170; ent: abcd)"},
      {after_nul,
       "CPCHeader: GAME             block 1 (type: 1; len: 288/288; loc: 0170; ent: abcd)"},
      // Control pictures and U+FFFD count as one character each when padding.
      {controls,
       "CPCHeader: \u241b[2J\ufffd            block 1 (type: 1; len: 288/288; loc: 0170; ent: "
       "abcd)"},
      {wide,
       "CPCHeader: ZYNAPS           block 255 (type: 22; len: 65535/0; loc: ffff; ent: 0000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(cpc_detail_line(header_record(c.header)), c.line);
  }
}

TEST(ReadCpcRecord, KeepsEveryHeaderField) {
  CPCHeader header = kHeader;
  // Makes the two flags differ, so that reading one in place of the other would show.
  header.last_block = false;
  header.padding[0] = 0x11;
  // The named fields take 28 bytes, so index 227 of the padding is the last byte of the 256-byte
  // segment.
  header.padding[227] = 0x22;
  const auto record = read_cpc_record(header_record(header));
  ASSERT_TRUE(record && std::holds_alternative<CPCHeader>(*record));
  const CPCHeader& read = std::get<CPCHeader>(*record);
  EXPECT_EQ(read.filename, header.filename);
  EXPECT_EQ(read.block_number, 1);
  EXPECT_FALSE(read.last_block);
  EXPECT_TRUE(read.first_block);
  EXPECT_EQ(read.file_type, 1);
  EXPECT_EQ(read.data_length, 288);
  EXPECT_EQ(read.data_location, 0x0170);
  EXPECT_EQ(read.logical_length, 288);
  EXPECT_EQ(read.entry_address, 0xABCD);
  EXPECT_EQ(read.padding, header.padding);

  const auto data = read_cpc_record(data_record(512));
  ASSERT_TRUE(data && std::holds_alternative<CPCData>(*data));
  const Bytes expected = data_record(512);
  // Only segment data may come back: bytes 1 to 256, then 259 to 514, leaving out the sync byte,
  // the CRC at 257 and 258, and what follows the second segment.
  Bytes bytes(expected.begin() + 1, expected.begin() + 257);
  bytes.insert(bytes.end(), expected.begin() + 259, expected.begin() + 515);
  EXPECT_EQ(std::get<CPCData>(*data).data, bytes);
}

// The payloads of the data blocks of a real tape, in order; nullopt for a pause block.
// Real CPC tapes hold only standard and turbo speed blocks and pauses.
std::vector<std::optional<Bytes>> data_payloads(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads past the end give 0, so a block header cut short does not index outside the file; p then
  // passes the end and the size check below reports it.
  auto at = [&](std::size_t i) -> std::size_t { return i < file.size() ? file[i] : 0; };
  std::vector<std::optional<Bytes>> payloads;
  // The blocks start after the 10-byte file header.
  std::size_t p = 10;
  while (p < file.size()) {
    const std::uint8_t id = file[p++];
    std::size_t length = 0;
    if (id == 0x10) {
      // Lengths are stored low byte first: 07 01 gives 7 + 256 = 263, a record of one segment.
      length = at(p + 2) | at(p + 3) << 8;
      p += 4;
    } else if (id == 0x11) {
      length = at(p + 15) | at(p + 16) << 8 | at(p + 17) << 16;
      p += 18;
    } else if (id == 0x20) {
      // Adds an empty optional, not an empty payload, so detail_lines can tell a pause from a
      // block without data.
      payloads.emplace_back();
      p += 2;
      continue;
    } else {
      // The length of an unknown block is not known, so the walk cannot step over it; the test
      // fails but still gets the payloads found so far.
      ADD_FAILURE() << "block " << int(id) << " in " << path;
      break;
    }
    // Must come before the copy, whose iterators would otherwise run past the end of the file.
    if (p + length > file.size()) {
      ADD_FAILURE() << "cut block in " << path;
      break;
    }
    payloads.emplace_back(Bytes(file.begin() + p, file.begin() + p + length));
    p += length;
  }
  return payloads;
}

std::vector<std::string> detail_lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  for (const auto& payload : data_payloads(path)) {
    if (!payload) continue;
    // A payload that is no CPC record keeps its place as "-", while pauses leave no entry.
    lines.push_back(cpc_detail_line(*payload).value_or("-"));
  }
  return lines;
}

TEST(CpcDetailLine, RealTapes) {
  if (testing::shared_tape("cpcrogue.cdt").empty()) GTEST_SKIP() << "no shared tapes";
  EXPECT_EQ(
      detail_lines(testing::shared_tape("cpcrogue.cdt")),
      (std::vector<std::string>{
          "CPCHeader: Game             block 1 (type: 2; len: 2048/7307; loc: 4000; ent: 4a8c)",
          "CPCData: 2048 bytes",
          "CPCHeader: Game             block 2 (type: 2; len: 5259/7307; loc: 4800; ent: 4a8c)",
          "CPCData: 5376 bytes"}));
  // Custom loaders: the two main blocks use another sync byte.
  EXPECT_EQ(
      detail_lines(testing::shared_tape("zynaps.cdt")),
      (std::vector<std::string>{
          "CPCHeader: ZYNAPS           block 1 (type: 1; len: 288/288; loc: 0170; ent: 0000)",
          "CPCData: 512 bytes",
          "CPCHeader: LOADER           block 1 (type: 2; len: 1024/1024; loc: 4000; ent: 0000)",
          "CPCData: 1024 bytes", "-", "-"}));

  const std::vector<std::string> castles = detail_lines(testing::shared_tape("dcastles.cdt"));
  // Stops the test here on a wrong count, since the fixed indexes below need 22 lines.
  ASSERT_EQ(castles.size(), 22u);
  EXPECT_EQ(castles[0],
            "CPCHeader: DUNGEON CASTLES  block 1 (type: 22; len: 732/732; loc: 4000; ent: 4000)");
  // The header gives 732 bytes, which fill three segments: 3 * 256 = 768.
  EXPECT_EQ(castles[1], "CPCData: 768 bytes");
  EXPECT_EQ(castles[21], "CPCData: 1280 bytes");
  for (std::size_t i = 0; i < castles.size(); ++i) {
    SCOPED_TRACE(i);
    // Headers and data alternate, so even indexes hold headers; rfind from position 0 matches only
    // at the start of the line.
    EXPECT_EQ(castles[i].rfind(i % 2 == 0 ? "CPCHeader: " : "CPCData: ", 0), 0u);
  }
}

}  // namespace
}  // namespace zarvel
