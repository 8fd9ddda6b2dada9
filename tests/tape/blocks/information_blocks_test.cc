// Text, archive, emulation, custom, snapshot, instructions and glue blocks: layouts, display
// texts, detail lines, read failures, and tape text made safe for a terminal.
#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::read_one_block;
using testing::TapeBuilder;

// The 0x49 block with the "nstr" marker, 11 bytes of padding, a length and `text`.
Bytes marked_instructions(std::string_view text) {
  // The identifier 0x49 is the letter "I", so it doubles as the first letter of the word. The 15
  // bytes that follow are the 4 of the marker and the 11 of padding. The length after them counts
  // the bytes of `text` alone.
  return TapeBuilder()
      .u8(0x49)
      .text("nstructions    ")  // "Instructions" and four spaces: 16 bytes
      .u32(static_cast<std::uint32_t>(text.size()))
      .text(text)
      .bytes();
}

TEST(InformationBlocks, ReadLayoutDisplayTextAndDetails) {
  struct Case {
    Bytes bytes;
    std::string text;
    std::vector<std::string> details;
  };
  // Emulation fields print in hexadecimal after the binary flags: 0x05 0x00 is 0b101, and 0x34
  // 0x12, low byte first, is 1234. A two-byte field holding 5 prints as "05", so two digits are
  // the minimum, not four. A custom block's identifier is padded to its 16 bytes before the colon,
  // and without data nothing follows the colon, not even a space. Snapshot types 0 and 1 have
  // names, and others such as 7 appear as numbers.
  const Case cases[] = {
      {TapeBuilder().text_description("Hello").bytes(), "TextDescription: Hello", {}},
      {TapeBuilder().message(5, "Hi").bytes(), "MessageBlock: Hi (5s)", {}},
      {{0x32, 0x00, 0x00}, "ArchiveInfo: 0 entries", {}},
      {TapeBuilder()
           .archive_info({{0x00, "Demo Tape"},
                          {0x01, "b"},
                          {0x02, "c"},
                          {0x03, "1983"},
                          {0x04, "e"},
                          {0x05, "f"},
                          {0x06, "g"},
                          {0x07, "h"},
                          {0x08, "i"},
                          {0xFF, "j"},
                          {0x10, "x"}})
           .bytes(),
       "ArchiveInfo: 11 entries",
       {"FullTitle: Demo Tape", "SoftwareHousePublisher: b", "Author: c", "YearPublished: 1983",
        "Language: e", "GameUtilityType: f", "Price: g", "ProtectionSchemeLoader: h", "Origin: i",
        "Comment: j", "16: x"}},
      // The length field says 5, yet both entries are read.
      {{0x32, 0x05, 0x00, 0x02, 0x00, 0x03, 'a', 'b', 'c', 0x02, 0x03, 'd', 'e', 'f'},
       "ArchiveInfo: 2 entries",
       {"FullTitle: abc", "Author: def"}},
      {{0x34, 0x05, 0x00, 0x0A, 0x34, 0x12, 0x01, 0xAB, 0x00},
       "EmulationInfo: 0b101 0A 1234 01 AB 00",
       {}},
      {{0x34, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00},
       "EmulationInfo: 0b0 00 05 00 00 00",
       {}},
      {TapeBuilder().custom_info("POKEs", Bytes{0x00, 0x1F, 0xAB}).bytes(),
       "CustomInfoBlock: POKEs            : 00 1F AB",
       {}},
      {TapeBuilder().custom_info("Empty", Bytes{}).bytes(),
       "CustomInfoBlock: Empty            :",
       {}},
      {{0x40, 0x00, 0x02, 0x00, 0x00, 0xAA, 0xBB}, "SnapshotBlock: Z80, 2 bytes", {}},
      {{0x40, 0x01, 0x00, 0x00, 0x00}, "SnapshotBlock: SNA, 0 bytes", {}},
      {{0x40, 0x07, 0x01, 0x00, 0x00, 0xAA}, "SnapshotBlock: 7, 1 bytes", {}},
      {marked_instructions("Load it"), "InstructionsBlock: 7 bytes (deprecated): Load it", {}},
      // Without the marker the first four bytes are the length, and no text is shown.
      {{0x49, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'},
       "InstructionsBlock: 3 bytes (deprecated): ",
       {}},
      {TapeBuilder().glue(1, 20).bytes(), "GlueBlock: TZX version 1.20", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // For blocks without detail lines the expected list is empty, so a line that appears
    // unexpectedly fails as well.
    testing::expect_block_reads_as(c.bytes, c.text, c.details);
  }
}

TEST(InformationBlocks, FailuresNameFieldAndRecordAndRewind) {
  struct Case {
    Bytes bytes;
    std::vector<std::string> frames;  // innermost first
    std::string error;
  };
  // The second archive case promises two entries and ends after the first, so the missing type
  // byte of the second is named. "nstruc" supplies the four marker bytes and two of the 11 padding
  // bytes. An instructions block fails in 'payload' whether its length came after the marker or
  // straight after the identifier. The emulation body is 8 bytes long, and with 7 of them its last
  // field is the one missing.
  const Case cases[] = {
      {{0x30, 0x05, 'a', 'b', 'c'},
       {"While parsing field 'text' in TextDescription"},
       "not enough bytes in reader"},
      {{0x31, 0x05},
       {"While parsing field 'length' in MessageBlock"},
       "failed to fill whole buffer"},
      {{0x31, 0x05, 0x02, 'a'},
       {"While parsing field 'text' in MessageBlock"},
       "not enough bytes in reader"},
      {{0x32, 0x0E, 0x00, 0x02, 0x00, 0x01, 'a'},
       {"While parsing field 'entry_type' in ArchiveInfoEntry",
        "While parsing field 'entries' in ArchiveInfo"},
       "failed to fill whole buffer"},
      {{0x32, 0x0E, 0x00, 0x01, 0x00, 0x05, 'a'},
       {"While parsing field 'text' in ArchiveInfoEntry",
        "While parsing field 'entries' in ArchiveInfo"},
       "not enough bytes in reader"},
      {{0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       {"While parsing field 'reserved_three' in EmulationInfo"},
       "failed to fill whole buffer"},
      {{0x34, 0x00, 0x00, 0x00, 0x00},
       {"While parsing field 'interupt_frequency' in EmulationInfo"},
       "failed to fill whole buffer"},
      {{0x35, 'a', 'b', 'c'},
       {"While parsing field 'id' in CustomInfoBlock"},
       "not enough bytes in reader"},
      {TapeBuilder().u8(0x35).text("0123456789abcdef").u32(2).raw({1}).bytes(),
       {"While parsing field 'data' in CustomInfoBlock"},
       "not enough bytes in reader"},
      {{0x40, 0x00, 0x02, 0x00},
       {"While parsing field 'length' in SnapshotBlock"},
       "failed to fill whole buffer"},
      {{0x49, 'n', 's', 't', 'r', 'u', 'c'},
       {"While parsing field 'padding' in InstructionsBlock"},
       "not enough bytes in reader"},
      {TapeBuilder().u8(0x49).text("nstructions    ").raw({0x04, 0x00}).bytes(),
       {"While parsing field 'length' in InstructionsBlock"},
       "failed to fill whole buffer"},
      {TapeBuilder().u8(0x49).text("nstructions    ").u32(4).text("abc").bytes(),
       {"While parsing field 'payload' in InstructionsBlock"},
       "not enough bytes in reader"},
      {{0x49, 0x04, 0x00, 0x00, 0x00, 'a'},
       {"While parsing field 'payload' in InstructionsBlock"},
       "not enough bytes in reader"},
      {TapeBuilder().u8(0x5A).text("XTape!").raw({0x1A, 0x01}).bytes(),
       {"While parsing field 'minor' in GlueBlock"},
       "failed to fill whole buffer"},
  };
  for (const Case& c : cases) {
    // The innermost frame is used because the two archive cases share their outer frame and differ
    // just in the inner one.
    SCOPED_TRACE(c.frames.front());
    testing::expect_damaged_block(c.bytes, c.frames, c.error);
  }
}

TEST(InformationBlocks, GlueWithAnotherMagicFailsWithoutAFrame) {
  // All seven magic bytes are there, so this is a wrong value and not an early end. The "f" in
  // place of "e" shows up as 102 in the list, where 101 belongs.
  const testing::OneBlock read =
      read_one_block(TapeBuilder().u8(0x5A).text("XTapf!").raw({0x1A, 0x01, 0x14}).bytes());
  ASSERT_FALSE(read.block);
  EXPECT_EQ(read.block.error().kind(), ReadError::Kind::WrongMagic);
  EXPECT_EQ(read.block.error().text(), "bad magic at 0x1: [88, 84, 97, 112, 102, 33, 26]");
  // The identifier is at 0 and the body starts at 1, the same place that the message gives as 0x1.
  // The reader goes back there after the mismatch.
  EXPECT_EQ(read.position, 1u);
}

// Every text taken from a tape is decoded and its control characters shown as pictures, so an
// escape sequence on a tape never reaches the terminal.
TEST(InformationBlocks, TapeTextsAreMadeSafe) {
  // Six bytes: escape, "[2J", bell, and 0xFF, which cannot occur in valid UTF-8.
  const std::string hostile = "\x1b[2J\x07\xff";
  // Control characters move up by 0x2400, so 0x1B becomes U+241B and 0x07 becomes U+2407. The
  // undecodable byte becomes U+FFFD. "[2J" stays as it is, because without the escape before it a
  // terminal treats it as plain text.
  const std::string shown = "\u241b[2J\u2407\ufffd";
  struct Case {
    Bytes bytes;
    std::string text;
    std::vector<std::string> details;
  };
  // Lengths follow the bytes on the tape, not the text shown: the instructions block says 6 bytes,
  // although the pictures make the shown string longer in UTF-8. The custom identifier is likewise
  // padded from 6 to 16, and one more space precedes the colon. Archive and select texts appear in
  // the detail lines, so those must be made harmless too.
  const Case cases[] = {
      {TapeBuilder().group_start(hostile).bytes(), "GroupStart: " + shown, {}},
      {TapeBuilder().text_description(hostile).bytes(), "TextDescription: " + shown, {}},
      {TapeBuilder().message(1, hostile).bytes(), "MessageBlock: " + shown + " (1s)", {}},
      {TapeBuilder().archive_info({{0x00, hostile}}).bytes(),
       "ArchiveInfo: 1 entries",
       {"FullTitle: " + shown}},
      {TapeBuilder().select_block({{2, hostile}}).bytes(),
       "SelectBlock: 1 selections",
       {shown + " (offset: 2)"}},
      {TapeBuilder().custom_info(hostile, Bytes{}).bytes(),
       "CustomInfoBlock: " + shown + "           :",
       {}},
      {marked_instructions(hostile), "InstructionsBlock: 6 bytes (deprecated): " + shown, {}},
  };
  for (const Case& c : cases) {
    // The trace prints the expected text, which holds pictures instead of control characters, so a
    // failing case does not send the escape sequence through it.
    SCOPED_TRACE(c.text);
    const testing::OneBlock read = read_one_block(c.bytes);
    ASSERT_TRUE(read.block) << read.block.error().text();
    EXPECT_EQ((*read.block)->text(), c.text);
    EXPECT_EQ(testing::detail_lines(**read.block), c.details);
  }
}

}  // namespace
}  // namespace zarvel
