/*
 * Builds CSW files byte by byte with a TapeBuilder, writes them out, reads them back through
 * testing::read_tape and compares the report, the header text and the one block a recording gives.
 * The tests run tables of independent cases, and SCOPED_TRACE names the case in a failure. Sound
 * files must leave the report empty, while damaged ones must leave the block list empty and name
 * the field that failed. The last test reads real tapes and is skipped where they are not present.
 */
#include "tape/csw_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::TapeBuilder;

// The count of 4 goes into the version 2 headers and the expected texts, so it must change with
// this list. 300 is over 255 and so cannot be stored in a single byte as the other lengths can.
const std::vector<std::uint32_t> kLengths = {10, 20, 300, 5};

// The version 1 header is given no pulse count, yet 4 is expected, so the count there has to come
// from the data.
TEST(ReadCsw, VersionsAndCompressionsReadAsOneRecording) {
  const Bytes rle = testing::csw_rle(kLengths);
  // These bytes lie between the header and the zlib stream. If the reader did not skip them,
  // inflating would start at a 7 and fail.
  const Bytes extension = {7, 7, 7};
  struct Case {
    const char* what;
    TapeBuilder file;
    std::string header;
    std::string text;
  };
  const Case cases[] = {
      {"version 1", TapeBuilder().csw_header_v1(44100).raw(rle), "CSW version 1.01",
       "CSWRecording: 4 pulses at 44100 Hz, RLE, pause 0ms"},
      {"version 2, RLE", TapeBuilder().csw_header_v2(22050, 4, 1).raw(rle), "CSW version 2.00",
       "CSWRecording: 4 pulses at 22050 Hz, RLE, pause 0ms"},
      {"version 2, Z-RLE, an extension",
       TapeBuilder().csw_header_v2(22050, 4, 2, 0, extension).raw(testing::zlib_stream(rle)),
       "CSW version 2.00", "CSWRecording: 4 pulses at 22050 Hz, Z-RLE, pause 0ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = c.file.write(".csw");
    const testing::ReadTape read = testing::read_tape(file.path());
    EXPECT_EQ(read.report, "");
    EXPECT_EQ(header_text(read.tape.header), c.header);
    ASSERT_EQ(read.tape.blocks.size(), 1u);
    EXPECT_EQ(read.tape.blocks[0]->text(), c.text);
    EXPECT_EQ(read.tape.blocks[0]->id(), 0x18);
  }
}

// Flag bit 0 sets the level of the first pulse, whatever the level before.
TEST(ReadCsw, TheFlagsGiveTheFirstPulsesLevel) {
  // 4 and 5 set another bit beside bit 0, to show that it has no part in the level: 0 and 4 start
  // low, 1 and 5 start high.
  for (const std::uint8_t flags : {0, 1, 4, 5}) {
    SCOPED_TRACE(static_cast<int>(flags));
    const auto file = TapeBuilder()
                          .csw_header_v2(44100, 4, 1, flags)
                          .raw(testing::csw_rle(kLengths))
                          .write(".csw");
    const testing::ReadTape read = testing::read_tape(file.path());
    ASSERT_EQ(read.tape.blocks.size(), 1u);
    for (const bool before : {false, true}) {
      auto waves = read.tape.blocks[0]->waveforms(make_config(), before);
      const std::optional<float> first = waves[0]->next();
      ASSERT_TRUE(first);
      EXPECT_EQ(*first, level_sample((flags & 1) != 0));
    }
  }
}

// A recording is read whole or not at all: the cut long pulse comes after four good ones, and
// still no block is kept.
TEST(ReadCsw, DamagedFilesAreReportedAndGiveNoBlock) {
  const Bytes rle = testing::csw_rle(kLengths);
  struct Case {
    const char* what;
    TapeBuilder file;
    const char* field;
  };
  // The 0 opens a long pulse, whose length takes four bytes, but only the two bytes 1 and 2
  // follow.
  Bytes cut_long = rle;
  cut_long.insert(cut_long.end(), {0, 1, 2});
  // Version 2 stores the sample rate in four bytes, so the two of u16(1) cut it short; version 1
  // stores it in two, as the Z-RLE case shows.
  const Case cases[] = {
      {"a cut header", TapeBuilder().text("Compressed Square Wave\x1A").u8(2).u8(0).u16(1),
       "While parsing field 'sample_rate' in CSW recording"},
      {"an unknown version", TapeBuilder().text("Compressed Square Wave\x1A").u8(3).u8(0),
       "While parsing field 'major' in CSW recording"},
      {"a rate of 0", TapeBuilder().csw_header_v2(0, 4, 1).raw(rle),
       "While parsing field 'sample_rate' in CSW recording"},
      {"Z-RLE in version 1",
       TapeBuilder()
           .text("Compressed Square Wave\x1A")
           .u8(1)
           .u8(1)
           .u16(44100)
           .u8(2)
           .u8(0)
           .raw({0, 0, 0}),
       "While parsing field 'compression' in CSW recording"},
      {"a zlib stream that does not inflate",
       TapeBuilder().csw_header_v2(44100, 4, 2).raw({0x78, 0x9C, 1, 2, 3}),
       "While parsing field 'pulses' in CSW recording"},
      {"a cut long pulse", TapeBuilder().csw_header_v2(44100, 4, 1).raw(cut_long),
       "While parsing field 'pulses' in CSW recording"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = c.file.write(".csw");
    const testing::ReadTape read = testing::read_tape(file.path());
    EXPECT_TRUE(read.tape.blocks.empty());
    EXPECT_EQ(testing::failure_lines(read.report),
              (std::vector<std::string>{"Failed to parse CSW recording after block 0: "}));
    // The field is named below the failure line, so it is looked for in the whole report.
    EXPECT_NE(read.report.find(c.field), std::string::npos) << read.report;
  }
}

TEST(ReadCsw, RealFiles) {
  struct Case {
    const char* name;
    const char* text;
  };
  // A recording of 0 pulses still gives a block.
  const Case cases[] = {
      {"ultima_ratio.csw", "CSWRecording: 1030175 pulses at 44100 Hz, Z-RLE, pause 0ms"},
      {"bem_simple_rle.csw", "CSWRecording: 52432 pulses at 44100 Hz, RLE, pause 0ms"},
      {"bem_v2_01.csw", "CSWRecording: 5100 pulses at 44100 Hz, RLE, pause 0ms"},
      {"bem_hdr_ext.csw", "CSWRecording: 0 pulses at 44100 Hz, RLE, pause 0ms"},
      {"bem_longpulse_lt256.csw", "CSWRecording: 1 pulses at 44100 Hz, RLE, pause 0ms"},
      {"bem_many_pulses.csw", "CSWRecording: 8388608 pulses at 44100 Hz, Z-RLE, pause 0ms"},
      {"swarm_bbc.csw", "CSWRecording: 638024 pulses at 44100 Hz, Z-RLE, pause 0ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = testing::extended_tape(c.name);
    // GTEST_SKIP returns from the test, so the first tape not found also ends the cases after it.
    if (path.empty()) GTEST_SKIP() << "no extended tapes";
    const testing::ReadTape read = testing::read_tape(path);
    EXPECT_EQ(read.report, "");
    ASSERT_EQ(read.tape.blocks.size(), 1u);
    EXPECT_EQ(read.tape.blocks[0]->text(), c.text);
  }
}

}  // namespace
}  // namespace zarvel
