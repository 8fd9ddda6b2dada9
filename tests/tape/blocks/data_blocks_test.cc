// The six blocks that carry signal: layouts, display texts and read failures.
#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/turbo_speed_data_block.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::read_one_block;
using testing::TapeBuilder;

// Parentheses choose the count-and-value constructor; braces would make a list of two elements.
Bytes repeated(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

// Builds each block with TapeBuilder and compares its listing text and detail lines with literal
// strings, so a change of spacing or wording in the listing has to be repeated here.
TEST(DataBlocks, ReadLayoutAndDisplayText) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string text;
    // Defaults to empty, so a case that leaves it out expects no detail lines.
    std::vector<std::string> details = {};
  };
  // As a standard block the last byte is taken for the checksum: 0xFF ^ 0x01 = 0xFE is computed,
  // while 0x02 is stored.
  const Bytes three = {0xFF, 0x01, 0x02};
  const Bytes none;
  // Apart from the standard block, the data blocks right-align the byte count and the pause to
  // five places. A count of 3 therefore gets four spaces of padding, and 123456 overflows the
  // field without being cut. The length of 65537 is stored in three bytes, low byte first, as 0x01
  // 0x00 0x01; a reader that dropped the high byte would report 1. Pulse sequences of 12 and 13
  // sit on both sides of the listing's cut.
  const Case cases[] = {
      // Three bytes that are no ROM block: their checksum is wrong.
      {"standard",
       TapeBuilder().standard(three, 1000).bytes(),
       "StandardSpeedDataBlock: 3 bytes, pause 1000ms",
       {"Checksum: BAD (stored 0x02, computed 0xfe)"}},
      {"standard without bytes: a 4-byte body",
       TapeBuilder().standard(none, 0).bytes(),
       "StandardSpeedDataBlock: 0 bytes, pause 0ms",
       {"Checksum: BAD (0 bytes: no room for a flag and a checksum)"}},
      {"turbo, used_bits 0 kept",
       TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3223, 0, 65535, three).bytes(),
       "TurboSpeedDataBlock:     3 bytes, pause 65535ms (pilot: 2168*3223; sync 667+735; "
       "0/1: 855/1710; used_bits: 0)"},
      {"turbo with numbers wider than the fields",
       TapeBuilder().turbo(1, 2, 3, 4, 5, 6, 7, 8, repeated(123456, 0x55)).bytes(),
       "TurboSpeedDataBlock: 123456 bytes, pause     8ms (pilot: 1*6; sync 2+3; 0/1: 4/5; "
       "used_bits: 7)"},
      {"pure tone", TapeBuilder().pure_tone(2168, 3).bytes(), "PureTone: 2168*3"},
      {"pulse sequence without pulses: a 1-byte body", TapeBuilder().pulse_sequence({}).bytes(),
       "PulseSequence: 0 pulses"},
      {"pulse sequence", TapeBuilder().pulse_sequence({667, 735}).bytes(),
       "PulseSequence: 2 pulses (667, 735)"},
      {"twelve pulses are all listed",
       TapeBuilder().pulse_sequence({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).bytes(),
       "PulseSequence: 12 pulses (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)"},
      {"thirteen pulses are cut after twelve",
       TapeBuilder()
           .pulse_sequence({100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100})
           .bytes(),
       "PulseSequence: 13 pulses (100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, "
       "...)"},
      {"pure data", TapeBuilder().pure_data(855, 1710, 6, 0, Bytes{0xAA}).bytes(),
       "PureDataBlock:     1 bytes, pause     0ms (0/1: 855/1710; used_bits: 6)"},
      {"payload length 0x01 0x00 0x01",
       TapeBuilder().pure_data(1, 2, 8, 3, repeated(65537, 0)).bytes(),
       "PureDataBlock: 65537 bytes, pause     3ms (0/1: 1/2; used_bits: 8)"},
      {"direct recording", TapeBuilder().direct(79, 300, 3, Bytes{0xF0}).bytes(),
       "DirectRecording:     1 bytes, pause   300ms (length_sample: 79; used_bits: 3)"},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message, since all cases share the same check below.
    SCOPED_TRACE(c.name);
    testing::expect_block_reads_as(c.bytes, c.text, c.details);
  }
}

// Cuts blocks short at different fields and checks which field and record the error names. A block
// whose signal sits in a nested DataPayload gives two frames: the payload's own field first, then
// the 'payload' field of the record around it.
TEST(DataBlocks, FailuresNameFieldAndRecordAndRewind) {
  struct Case {
    Bytes bytes;
    std::vector<std::string> frames;  // innermost first
    std::string error;
  };
  // The two error texts tell two kinds of shortage apart. A fixed-size number that is cut off
  // gives "failed to fill whole buffer": 0xE8 alone is half of a two-byte pause. A run of data
  // shorter than its declared length gives "not enough bytes in reader": the standard block
  // declares 5 bytes and supplies 3. The pulse sequence declares 3 pulses but holds 2; its pulses
  // are read as numbers, so it gives the first text.
  const Case cases[] = {
      {{0x10, 0xE8},
       {"While parsing field 'pause' in StandardSpeedDataBlock"},
       "failed to fill whole buffer"},
      {{0x10, 0xE8, 0x03, 0x05},
       {"While parsing field 'length' in StandardSpeedDataBlock"},
       "failed to fill whole buffer"},
      {{0x10, 0xE8, 0x03, 0x05, 0x00, 1, 2, 3},
       {"While parsing field 'data' in StandardSpeedDataBlock"},
       "not enough bytes in reader"},
      {TapeBuilder().u8(0x11).u16(1).u16(2).u16(3).u16(4).u16(5).u8(6).bytes(),
       {"While parsing field 'length_tone_pilot' in TurboSpeedDataBlock"},
       "failed to fill whole buffer"},
      {TapeBuilder().u8(0x11).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).bytes(),
       {"While parsing field 'used_bits' in TurboSpeedDataBlock"},
       "failed to fill whole buffer"},
      {TapeBuilder()
           .u8(0x11)
           .u16(1)
           .u16(2)
           .u16(3)
           .u16(4)
           .u16(5)
           .u16(6)
           .u8(8)
           .u16(0)
           .u24(4)
           .raw({1, 2, 3})
           .bytes(),
       {"While parsing field 'data' in DataPayload",
        "While parsing field 'payload' in TurboSpeedDataBlock"},
       "not enough bytes in reader"},
      {{0x12, 0x78, 0x08, 0x03},
       {"While parsing field 'length_tone' in PureTone"},
       "failed to fill whole buffer"},
      {{0x13, 3, 0x9B, 0x02, 0xDF, 0x02},
       {"While parsing field 'pulse_lengths' in PulseSequence"},
       "failed to fill whole buffer"},
      {TapeBuilder().u8(0x14).u16(855).u16(1710).u8(8).bytes(),
       {"While parsing field 'pause' in PureDataBlock"},
       "failed to fill whole buffer"},
      {TapeBuilder().u8(0x14).u16(855).u16(1710).u8(8).u16(0).u24(0xFFFFFF).raw({1}).bytes(),
       {"While parsing field 'data' in DataPayload",
        "While parsing field 'payload' in PureDataBlock"},
       "not enough bytes in reader"},
      {TapeBuilder().u8(0x15).u16(79).u16(0).u8(8).raw({0x01, 0x00}).bytes(),
       {"While parsing field 'length' in DataPayload",
        "While parsing field 'payload' in DirectRecording"},
       "failed to fill whole buffer"},
  };
  for (const Case& c : cases) {
    // The last frame is the outermost and names the block's record, which makes it a usable label.
    // Every case needs at least one frame, as back() on an empty vector is undefined.
    SCOPED_TRACE(c.frames.back());
    testing::expect_damaged_block(c.bytes, c.frames, c.error);
  }
}

// Compares the addresses of the payload bytes, not their values, because a deep copy would hold
// equal bytes as well. The payload is not empty, since two empty ranges could both start at null
// without sharing anything.
TEST(DataBlocks, ClonesShareTheDataBytes) {
  const testing::OneBlock read =
      read_one_block(TapeBuilder().turbo(1, 2, 3, 4, 5, 6, 8, 0, Bytes{1, 2, 3}).bytes());
  // An ASSERT ends the test here, before the lines below dereference a block that was not read.
  ASSERT_TRUE(read.block);
  const BlockPtr copy = (*read.block)->clone();
  // A cast to a reference throws std::bad_cast when the block holds another record type, so a
  // wrong type fails the test instead of giving a null pointer.
  const auto& original = dynamic_cast<const RecordBlock<TurboSpeedDataBlock>&>(**read.block);
  const auto& cloned = dynamic_cast<const RecordBlock<TurboSpeedDataBlock>&>(*copy);
  // Both blocks are still alive at this point, so equal addresses mean shared storage and not
  // memory freed by one and reused by the other.
  EXPECT_EQ(cloned.record().payload.bytes().data(), original.record().payload.bytes().data());
  EXPECT_EQ(copy->text(), (*read.block)->text());
}

}  // namespace
}  // namespace zarvel
