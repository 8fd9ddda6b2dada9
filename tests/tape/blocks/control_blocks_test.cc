// Flow control and signal level blocks: layouts, display texts, detail lines, read failures.
#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/set_signal_level.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::read_one_block;
using testing::TapeBuilder;

TEST(ControlBlocks, ReadLayoutDisplayTextAndDetails) {
  struct Case {
    Bytes bytes;
    std::string text;
    std::vector<std::string> details;
  };
  // Rows with raw bytes pin the layout itself; the others go through TapeBuilder. Numbers are
  // little-endian and jump offsets are signed, so 0xFE 0xFF is -2. A select block of length 0 has
  // no count byte and still reads, as 0 selections. A signal level block of length 0 reads as
  // high, and so does a level of 2: only 0 is low. The spelling "repititions" is part of the
  // displayed text and must match it.
  const Case cases[] = {
      {TapeBuilder().pause(0).bytes(), "PauseOrStopTapeCommand: pause 0ms", {}},
      {TapeBuilder().pause(65535).bytes(), "PauseOrStopTapeCommand: pause 65535ms", {}},
      {TapeBuilder().group_start("Side A").bytes(), "GroupStart: Side A", {}},
      {TapeBuilder().group_start("").bytes(), "GroupStart: ", {}},
      {TapeBuilder().group_end().bytes(), "GroupEnd", {}},
      {{0x23, 0xFE, 0xFF}, "JumpToBlock: -2", {}},
      {TapeBuilder().jump_to_block(32767).bytes(), "JumpToBlock: 32767", {}},
      {{0x24, 0x00, 0x00}, "LoopStart: 0 repititions", {}},
      {TapeBuilder().loop_start(500).bytes(), "LoopStart: 500 repititions", {}},
      {TapeBuilder().loop_end().bytes(), "LoopEnd", {}},
      {{0x26, 0x02, 0x00, 0x01, 0x00, 0xFF, 0xFF}, "CallSequence: 2 blocks", {}},
      {{0x26, 0x00, 0x00}, "CallSequence: 0 blocks", {}},
      {{0x27}, "ReturnFromSequence", {}},
      {{0x28, 0x00, 0x00}, "SelectBlock: 0 selections", {}},
      {TapeBuilder().select_block({{1, "Side A"}, {-3, "Side B"}}).bytes(),
       "SelectBlock: 2 selections",
       {"Side A (offset: 1)", "Side B (offset: -3)"}},
      {{0x2A, 0x00, 0x00, 0x00, 0x00}, "StopTapeIf48K", {}},
      {{0x2A, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB}, "StopTapeIf48K", {}},
      {{0x2B, 0x00, 0x00, 0x00, 0x00}, "SetSignalLevel: high", {}},
      {TapeBuilder().set_signal_level(0).bytes(), "SetSignalLevel: low", {}},
      {TapeBuilder().set_signal_level(1).bytes(), "SetSignalLevel: high", {}},
      {TapeBuilder().set_signal_level(2).bytes(), "SetSignalLevel: high", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::expect_block_reads_as(c.bytes, c.text, c.details);
  }
}

TEST(ControlBlocks, SetSignalLevelKeepsTheBytesAfterTheLevel) {
  struct Case {
    Bytes bytes;
    std::uint8_t signal_level;
    Bytes payload;
  };
  // The four bytes after 0x2B are the length, which includes the level byte. With length 0 there
  // is no level byte and the level becomes 1. With length 3 the first byte is the level and the
  // other two, 0xAA and 0xBB, are the payload.
  const Case cases[] = {
      {{0x2B, 0x00, 0x00, 0x00, 0x00}, 1, {}},
      {{0x2B, 0x01, 0x00, 0x00, 0x00, 0x00}, 0, {}},
      {{0x2B, 0x03, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xBB}, 0, {0xAA, 0xBB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    const testing::OneBlock read = read_one_block(c.bytes);
    ASSERT_TRUE(read.block);
    // A reader that left the last bytes behind would make the next block start in the middle of
    // this one.
    EXPECT_EQ(read.position, c.bytes.size());
    // The first star opens the read result, the second the block pointer. A block of another type
    // makes the cast throw, which GoogleTest reports as a failure.
    const auto& record = dynamic_cast<const RecordBlock<SetSignalLevel>&>(**read.block).record();
    EXPECT_EQ(record.signal_level, c.signal_level);
    EXPECT_EQ(record.payload, c.payload);
  }
}

TEST(ControlBlocks, FailuresNameFieldAndRecordAndRewind) {
  struct Case {
    Bytes bytes;
    // A field inside a list entry gives two frames, the entry's and then the block's; the other
    // fields give one.
    std::vector<std::string> frames;  // innermost first
    std::string error;
  };
  // Each row stops inside the field it names, with the fields before it complete. The error
  // depends on the kind of field: a number cut short gives "failed to fill whole buffer", while
  // text or a payload whose stated length exceeds what is left gives "not enough bytes in reader".
  // In the longer select block the first entry, "A" at offset 1, reads well; the second announces
  // 6 bytes of text and has 2.
  const Case cases[] = {
      {{0x20, 0x01},
       {"While parsing field 'pause' in PauseOrStopTapeCommand"},
       "failed to fill whole buffer"},
      {{0x21}, {"While parsing field 'length' in GroupStart"}, "failed to fill whole buffer"},
      {{0x21, 0x05, 'a', 'b', 'c'},
       {"While parsing field 'text' in GroupStart"},
       "not enough bytes in reader"},
      {{0x23, 0x01},
       {"While parsing field 'offset' in JumpToBlock"},
       "failed to fill whole buffer"},
      {{0x24}, {"While parsing field 'repititions' in LoopStart"}, "failed to fill whole buffer"},
      {{0x26, 0x02, 0x00, 0x01, 0x00},
       {"While parsing field 'block_offsets' in CallSequence"},
       "failed to fill whole buffer"},
      {{0x28, 0x05, 0x00},
       {"While parsing field 'entry_count' in SelectBlock"},
       "failed to fill whole buffer"},
      {{0x28, 0x05, 0x00, 0x02, 0x01, 0x00, 0x01, 'A', 0xFD, 0xFF, 0x06, 'S', 'i'},
       {"While parsing field 'text' in SelectBlockEntry",
        "While parsing field 'entries' in SelectBlock"},
       "not enough bytes in reader"},
      {{0x28, 0x05, 0x00, 0x01, 0x01},
       {"While parsing field 'offset' in SelectBlockEntry",
        "While parsing field 'entries' in SelectBlock"},
       "failed to fill whole buffer"},
      {{0x2A, 0x01, 0x00},
       {"While parsing field 'length' in StopTapeIf48K"},
       "failed to fill whole buffer"},
      {{0x2A, 0x01, 0x00, 0x00, 0x00},
       {"While parsing field 'payload' in StopTapeIf48K"},
       "not enough bytes in reader"},
      {{0x2B, 0x01, 0x00, 0x00, 0x00},
       {"While parsing field 'signal_level' in SetSignalLevel"},
       "failed to fill whole buffer"},
      {{0x2B, 0x03, 0x00, 0x00, 0x00, 0x01},
       {"While parsing field 'payload' in SetSignalLevel"},
       "not enough bytes in reader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames.front());
    testing::expect_damaged_block(c.bytes, c.frames, c.error);
  }
}

}  // namespace
}  // namespace zarvel
