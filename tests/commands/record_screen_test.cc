#include "commands/record_screen.h"

#include <string>

#include <gtest/gtest.h>

#include "terminal/char_width.h"

namespace zarvel {
namespace {

using std::chrono::milliseconds;

// Columns of UTF-8 text whose characters are one column each.
std::size_t columns(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

RecordFrame busy_frame() {
  RecordFrame frame;
  frame.elapsed = milliseconds(7'400);
  frame.level = -12.3;
  frame.state = "pilot";
  frame.in_state = milliseconds(800);
  frame.found = 4;
  frame.counts = {.ok = 2, .failed = 1, .raw = 1};
  frame.last = "004 standard   6914 bytes, checksum ok";
  return frame;
}

TEST(LevelMeter, FillsInProportionToTheLevelFromTheFloorToFullScale) {
  const struct {
    std::optional<double> dbfs;
    std::size_t cells;
    std::size_t filled;
  } cases[] = {
      {std::nullopt, 10, 0}, {-90.0, 10, 0}, {kMeterFloorDbfs, 10, 0},
      {-30.0, 10, 5},        {-6.0, 20, 18}, {0.0, 10, 10},
      {3.5, 10, 10},         {-30.0, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string meter = level_meter(c.dbfs, c.cells);
    SCOPED_TRACE(testing::Message() << "dbfs " << c.dbfs.value_or(-999) << ", " << c.cells);
    EXPECT_EQ(columns(meter), c.cells);
    std::size_t filled = 0;
    for (std::size_t at = 0; (at = meter.find("\u2588", at)) != std::string::npos; at += 3) {
      ++filled;
    }
    EXPECT_EQ(filled, c.filled);
    // The filled part comes first.
    EXPECT_EQ(meter.rfind("\u2588", std::string::npos),
              filled == 0 ? std::string::npos : (filled - 1) * 3);
  }
}

TEST(FoundSummary, TellsKindSizeAndChecksum) {
  FoundBlock data;
  DataBlockImage image;
  image.data.assign(19, 0);
  data.image = image;
  data.checksum = Checksum::Ok;
  EXPECT_EQ(found_summary(1, data), "001 standard     19 bytes, checksum ok");
  image.standard = false;
  data.image = image;
  data.checksum = Checksum::Failed;
  EXPECT_EQ(found_summary(12, data), "012 turbo        19 bytes, checksum failed");
  FoundBlock raw;
  raw.image = PulsesImage{std::vector<std::uint32_t>(1200, 10)};
  EXPECT_EQ(found_summary(3, raw), "003 raw        1200 pulses");
}

// What must stay whole in a row at every width from 40 columns: the time, the level, the
// block being decoded and the counts.
TEST(RecordView, KeepsTheLevelTimeStateAndCountsWholeFrom40To200Columns) {
  const RecordFrame frame = busy_frame();
  const Line title = record_title("Zarvel-Input", "tape.tzx");
  for (const std::size_t width : {200, 132, 80, 60, 52, 50, 49, 45, 40}) {
    SCOPED_TRACE(testing::Message() << width << " columns");
    Buffer buffer(width, kRecordViewRows);
    render_record_frame(buffer, title, frame);
    EXPECT_EQ(buffer.row_text(0), std::string(width, ' '));
    // The box closes on the last column, on every row.
    for (std::size_t y = 1; y < kRecordViewRows; ++y) {
      const std::string row = buffer.row_text(y);
      EXPECT_EQ(buffer.at(width - 1, y).symbol, y == 1 ? "┐" : y == 6 ? "┘" : "│") << row;
    }
    const std::string level = buffer.row_text(2);
    EXPECT_NE(level.find("0:07.4"), std::string::npos) << level;
    EXPECT_NE(level.find("-12.3 dBFS"), std::string::npos) << level;
    EXPECT_NE(level.find("\u2588"), std::string::npos) << level;
    const std::string state = buffer.row_text(3);
    EXPECT_NE(state.find("Block 005: pilot tone, 0:00.8"), std::string::npos) << state;
    const std::string counts = buffer.row_text(4);
    EXPECT_TRUE(counts.find("Found:    4 blocks: 2 ok, 1 failed, 1 kept raw") !=
                    std::string::npos ||
                counts.find("Found 4: 2 ok, 1 failed, 1 raw") != std::string::npos)
        << counts;
    EXPECT_NE(buffer.row_text(5).find("004 standard   6914 bytes, checksum ok"), std::string::npos)
        << buffer.row_text(5);
    EXPECT_NE(buffer.row_text(6).find("Stop and write the tape <Q>"), std::string::npos);
  }
}

TEST(RecordView, BelowFortyColumnsIsCutFromTheRightWithTheTimeFirst) {
  const RecordFrame frame = busy_frame();
  for (const std::size_t width : {39, 30, 12}) {
    SCOPED_TRACE(testing::Message() << width << " columns");
    Buffer buffer(width, kRecordViewRows);
    render_record_frame(buffer, record_title("Zarvel-Input", "tape.tzx"), frame);
    EXPECT_EQ(buffer.row_text(2).substr(0, 3 + 6), "│0:07.4");
    EXPECT_EQ(buffer.at(width - 1, 2).symbol, "│");
    EXPECT_EQ(buffer.row_text(3).substr(0, 3 + 9), "│Block 005");
  }
}

// A block whose checksum held only with doubtful bits changed is counted apart from the ok
// ones, in both forms of the row.
TEST(RecordView, LikelyBlocksAreNotCountedOk) {
  RecordFrame frame = busy_frame();
  frame.found = 5;
  frame.counts.likely = 1;
  for (const auto& [width, counts] :
       {std::pair<std::size_t, std::string>{132,
                                            "Found:    5 blocks: 2 ok, 1 likely, 1 failed, "
                                            "1 kept raw"},
        std::pair<std::size_t, std::string>{50, "Found 5: 2 ok, 1 likely, 1 failed, 1 raw"}}) {
    Buffer buffer(width, kRecordViewRows);
    render_record_frame(buffer, record_title("in", "t.tzx"), frame);
    EXPECT_NE(buffer.row_text(4).find(counts), std::string::npos) << buffer.row_text(4);
  }
}

TEST(RecordView, ASilentInputBeforeAnyBlock) {
  RecordFrame frame;
  Buffer buffer(80, kRecordViewRows);
  render_record_frame(buffer, record_title("the default input", "t.tzx"), frame);
  EXPECT_NE(buffer.row_text(2).find("silent"), std::string::npos) << buffer.row_text(2);
  EXPECT_EQ(buffer.row_text(2).find("\u2588"), std::string::npos) << buffer.row_text(2);
  EXPECT_NE(buffer.row_text(3).find("Block 001: searching"), std::string::npos);
  EXPECT_EQ(buffer.row_text(3).find("0:00"), std::string::npos) << buffer.row_text(3);
  EXPECT_NE(buffer.row_text(4).find("0 blocks: 0 ok"), std::string::npos) << buffer.row_text(4);
  EXPECT_NE(buffer.row_text(5).find("none yet"), std::string::npos);
}

}  // namespace
}  // namespace zarvel
