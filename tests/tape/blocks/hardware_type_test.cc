/*
 * Writes hardware type bodies to temporary files, parses them with read_HardwareTypeBlock and
 * checks entries, texts, errors and reader position. The bodies start at the entry count, without
 * the 0x33 identifier, so a failed read has to leave the reader at 0. An entry is three bytes:
 * category, identifier and information. Numbers without a name are still accepted and shown in
 * decimal; running out of bytes is what makes a read fail here. Texts come either from a
 * RecordBlock wrapped around the parsed record, whose detail lines go to a recording sink, or
 * straight from hardware_entry_text.
 */
#include "tape/blocks/hardware_type.h"

#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tape_builder.h"
#include "tape/blocks/record_block.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::TapeBuilder;

class RecordingLineSink : public LineSink {
 public:
  // The view is copied into a string of its own, so the lines stay valid after the caller's text
  // is gone.
  void add_line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// Keeps the order of the error's frames, innermost first, so the expected lists below put the
// entry's field before the block's.
std::vector<std::string> frame_messages(const ReadError& error) {
  std::vector<std::string> messages;
  for (const ContextFrame& frame : error.frames()) messages.push_back(frame.message());
  return messages;
}

// A file of `bytes` (no tape header) with a reader over it; the file goes with this.
struct BodyFile {
  explicit BodyFile(const Bytes& bytes)
      : file(TapeBuilder().raw(bytes).write()),
        reader(FilePtr(std::fopen(file.path().c_str(), "rb"))) {}
  // The order of these two members matters. The file is created first, so its path exists when the
  // reader's constructor argument opens it, and it is destroyed last, after the reader.
  testing::ScopedTapeFile file;
  TapeReader reader;
};

constexpr const char* kCountFrame = "While parsing field 'entry_count' in HardwareTypeBlock";
// The outer frame for a failure inside an entry. It does not say which entry, so a missing first
// and a missing second entry give the same messages.
constexpr const char* kEntriesFrame = "While parsing field 'entries' in HardwareTypeBlock";
constexpr const char* kTypeFrame = "While parsing field 'hardware_type' in HardwareTypeBlockEntry";
// This field holds the identifier byte when the category is unknown, and its frame also reports an
// identifier that is cut off after a known category.
constexpr const char* kIdFrame =
    "While parsing field 'unknown_hardware_id' in HardwareTypeBlockEntry";
constexpr const char* kInformationFrame =
    "While parsing field 'information' in HardwareTypeBlockEntry";

TEST(HardwareTypeBlock, ReadsEntriesAndShowsOneLinePerEntry) {
  struct Case {
    Bytes body;
    std::string text;
    std::vector<std::string> lines;
  };
  // Three fallbacks to numbers are covered. A known category with an unlisted identifier keeps its
  // prefix, so 0x63 gives "Computer::99". An unknown category shows its own number and leaves the
  // identifier out, so 0x11 with identifier 5 gives "17: RunsDoesntUse". Unlisted information is a
  // number too, as in "Joystick::Kempston: 7". Listed identifiers may have gaps: in RomRam 0x10
  // has a name and 0x0A has none.
  const Case cases[] = {
      {{0x00}, "HardwareTypeBlock: 0 entries", {}},
      {{0x01, 0x00, 0x01, 0x00},
       "HardwareTypeBlock: 1 entries",
       {"Computer::ZXSpectrum48kPlus: Runs"}},
      {{0x01, 0x00, 0x63, 0x03}, "HardwareTypeBlock: 1 entries", {"Computer::99: DoesntRun"}},
      {{0x01, 0x02, 0x10, 0x01},
       "HardwareTypeBlock: 1 entries",
       {"RomRam::MemoryIn8To16kUsed: Uses"}},
      {{0x01, 0x02, 0x0A, 0x01}, "HardwareTypeBlock: 1 entries", {"RomRam::10: Uses"}},
      {{0x01, 0x11, 0x05, 0x02}, "HardwareTypeBlock: 1 entries", {"17: RunsDoesntUse"}},
      {{0x01, 0x04, 0x00, 0x07}, "HardwareTypeBlock: 1 entries", {"Joystick::Kempston: 7"}},
      {{0x01, 0xFF, 0xFF, 0xFF}, "HardwareTypeBlock: 1 entries", {"255: 255"}},
      {{0x03, 0x10, 0x03, 0x00, 0x00, 0x0E, 0x03, 0x03, 0x0C, 0x02},
       "HardwareTypeBlock: 3 entries",
       {"GraphicsDevice::LambdaColour: Runs", "Computer::ZXSpectrim128kSpanish: DoesntRun",
        "Sound::JupiterACE: RunsDoesntUse"}},
  };
  for (const Case& c : cases) {
    // The case without entries has no first line, and front() on an empty vector is undefined,
    // hence the test for empty().
    SCOPED_TRACE(c.text + " / " + (c.lines.empty() ? "" : c.lines.front()));
    Bytes bytes = c.body;
    // With a byte after the body, a reader that takes one too many would not fail but would end at
    // the wrong position, which the check against c.body.size() catches.
    bytes.push_back(0xEE);  // the next block's identifier
    BodyFile body(bytes);
    auto block = read_HardwareTypeBlock(body.reader);
    ASSERT_TRUE(block) << block.error().text();
    EXPECT_EQ(body.reader.position(), c.body.size());
    EXPECT_EQ(block->entries.size(), block->entry_count);

    // The body has no identifier byte, so the identifier is passed in here and must come back from
    // id().
    RecordBlock<HardwareTypeBlock> wrapped(*block, 0x33);
    EXPECT_EQ(wrapped.text(), c.text);
    EXPECT_EQ(wrapped.id(), 0x33);
    RecordingLineSink sink;
    wrapped.add_details(sink);
    EXPECT_EQ(sink.lines, c.lines);
  }
}

TEST(HardwareTypeBlock, UnknownCategoryKeepsItsIdentifierByte) {
  // Two entries with different layouts in memory: category 0x11 is not listed, category 0x00 is.
  // The second also shows that an unknown category still uses up exactly three bytes.
  BodyFile body({0x02, 0x11, 0x05, 0x02, 0x00, 0x2D, 0x00});
  auto block = read_HardwareTypeBlock(body.reader);
  ASSERT_TRUE(block) << block.error().text();
  ASSERT_EQ(block->entries.size(), 2u);

  const HardwareTypeBlockEntry& unknown = block->entries[0];
  EXPECT_FALSE(unknown.hardware_type.is_known());
  EXPECT_EQ(unknown.hardware_type.byte, 0x11);
  EXPECT_EQ(unknown.unknown_hardware_id, 5);
  EXPECT_EQ(vocabulary_text(unknown.information), "RunsDoesntUse");

  const HardwareTypeBlockEntry& known = block->entries[1];
  // The next lines dereference `known`, so the test has to stop here if it is empty.
  ASSERT_TRUE(known.hardware_type.is_known());
  EXPECT_EQ(hardware_category(*known.hardware_type.known), HardwareCategory{0x00});
  // std::get throws if the variant holds the identifier type of another category, so this also
  // checks that category 0x00 selected ComputerId.
  EXPECT_EQ(vocabulary_text(std::get<ByteEnum<ComputerId>>(*known.hardware_type.known)), "ZX97");
  // For a known category the identifier, here 0x2D, lives in the variant, and this field stays 0.
  EXPECT_EQ(known.unknown_hardware_id, 0);
  EXPECT_EQ(hardware_entry_text(known), "Computer::ZX97: Runs");
}

// The file ends inside the block: the innermost frame names the missing field, and the
// reader is back at the block's start.
TEST(HardwareTypeBlock, EndOfFileInsideTheBlockNamesTheMissingField) {
  struct Case {
    const char* what;
    Bytes body;
    std::vector<std::string> frames;
  };
  // The count is read outside the entries, so an empty body gives a single frame. The other cases
  // fail inside an entry and give two.
  const Case cases[] = {
      {"empty body", {}, {kCountFrame}},
      {"no entry", {0x01}, {kTypeFrame, kEntriesFrame}},
      {"second entry missing", {0x02, 0x00, 0x01, 0x00}, {kTypeFrame, kEntriesFrame}},
      // A listed category whose identifier is missing reads as an unknown category.
      {"cut after a listed category", {0x01, 0x00}, {kIdFrame, kEntriesFrame}},
      {"cut after an unlisted category", {0x01, 0x11}, {kIdFrame, kEntriesFrame}},
      {"cut after the identifier", {0x01, 0x00, 0x01}, {kInformationFrame, kEntriesFrame}},
      {"cut after an unknown identifier byte",
       {0x01, 0x20, 0x01},
       {kInformationFrame, kEntriesFrame}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BodyFile body(c.body);
    auto block = read_HardwareTypeBlock(body.reader);
    ASSERT_FALSE(block);
    EXPECT_EQ(frame_messages(block.error()), c.frames);
    EXPECT_EQ(block.error().root().text(), "failed to fill whole buffer");
    // Bytes already read, even a complete first entry, are given back.
    EXPECT_EQ(body.reader.position(), 0u);
  }
}

TEST(HardwareTypeBlock, DamagedRealTapeFailsAtTheFirstEntry) {
  const auto path = testing::shared_tape("lsp_invalid_hwinfo.tzx");
  // GTEST_SKIP returns from the test, so fopen below is not reached with an empty path.
  if (path.empty()) GTEST_SKIP() << "no shared tapes";
  TapeReader reader(FilePtr(std::fopen(path.c_str(), "rb")));
  // The tape header takes 10 bytes and the identifier one, so the body starts at 11. The failed
  // read must return to that position and not to the start of the file.
  ASSERT_TRUE(reader.seek(11));  // header and the 0x33 identifier
  auto block = read_HardwareTypeBlock(reader);
  ASSERT_FALSE(block);
  EXPECT_EQ(frame_messages(block.error()), (std::vector<std::string>{kTypeFrame, kEntriesFrame}));
  EXPECT_EQ(reader.position(), 11u);
}

TEST(HardwareVocabulary, FirstAndLastNamesOfEachEnumeration) {
  EXPECT_EQ(hardware_category_prefix(HardwareCategory{0x00}), "Computer::");
  EXPECT_EQ(hardware_category_prefix(HardwareCategory{0x0F}), "EpromProgrammer::");
  EXPECT_EQ(hardware_category_prefix(HardwareCategory{0x10}), "GraphicsDevice::");

  struct Case {
    std::uint8_t category;
    std::uint8_t first;
    std::string first_text;
    std::uint8_t last;
    std::string last_text;
  };
  // Each row gives the lowest and the highest listed identifier of a category. Adding a name after
  // the last one makes the check of the number past it fail until the row is updated.
  const Case cases[] = {
      {0x00, 0x00, "Computer::ZXSpectrum16k", 0x2D, "Computer::ZX97"},
      {0x01, 0x00, "ExternalStorage::ZXMicrodrive", 0x17, "ExternalStorage::ZXCF"},
      {0x02, 0x00, "RomRam::SamRam", 0x10, "RomRam::MemoryIn8To16kUsed"},
      {0x03, 0x00, "Sound::ClassicAY", 0x0C, "Sound::JupiterACE"},
      {0x04, 0x00, "Joystick::Kempston", 0x04, "Joystick::Fuller"},
      {0x05, 0x00, "Mouse::AMXMouse", 0x01, "Mouse::KempstonMouse"},
      {0x06, 0x00, "OtherController::Trickstick", 0x03, "OtherController::DefenderLightGun"},
      {0x07, 0x00, "SerialPort::ZXInterface1", 0x01, "SerialPort::ZXSpectrum128k"},
      {0x08, 0x00, "ParallelPort::KempstonS", 0x0A, "ParallelPort::Standard8255"},
      {0x09, 0x00, "Printer::ZXPrinterAlphacom32Compatibles", 0x02, "Printer::EPSONCompatible"},
      {0x0A, 0x00, "Modem::PrismVTX5000", 0x01, "Modem::TS2050Westridge2050"},
      {0x0B, 0x00, "Digitizer::RDDigitalTracer", 0x03, "Digitizer::RomanticRobotVideoface"},
      {0x0C, 0x00, "NetworkAdapter::ZXInterface1", 0x00, "NetworkAdapter::ZXInterface1"},
      {0x0D, 0x00, "Keyboard::KeypadForZXSpectrum128k", 0x00, "Keyboard::KeypadForZXSpectrum128k"},
      {0x0E, 0x00, "AdcDac::HarleySystemsADC82", 0x01, "AdcDac::BlackboardElectronics"},
      {0x0F, 0x00, "EpromProgrammer::OrmeElectronics", 0x00, "EpromProgrammer::OrmeElectronics"},
      {0x10, 0x00, "GraphicsDevice::WRXHiRes", 0x03, "GraphicsDevice::LambdaColour"},
  };
  // Reads the category, the identifier and the byte after it (listed identifiers end
  // exactly where the next one begins, so the one past the last is shown as a number).
  auto text_of = [](std::uint8_t category, std::uint8_t id) {
    // The body is one entry whose information byte 0 reads as "Runs", which is why the expected
    // texts end that way.
    BodyFile body({0x01, category, id, 0x00});
    auto block = read_HardwareTypeBlock(body.reader);
    // On failure the error text is returned, so the comparison fails and prints the reason.
    return block ? hardware_entry_text(block->entries.at(0)) : block.error().text();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_text);
    EXPECT_EQ(text_of(c.category, c.first), c.first_text + ": Runs");
    EXPECT_EQ(text_of(c.category, c.last), c.last_text + ": Runs");
    // The highest value in the table is 0x2D, so adding one cannot wrap around in a byte.
    const std::uint8_t past = c.last + 1;
    // The number is decimal behind the category's prefix: for category 0x00, 0x2D + 1 = 46 gives
    // "Computer::46: Runs".
    EXPECT_EQ(text_of(c.category, past),
              hardware_category_prefix(static_cast<HardwareCategory>(c.category)) +
                  std::to_string(past) + ": Runs");
  }
}

}  // namespace
}  // namespace zarvel
