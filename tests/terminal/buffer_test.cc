/*
 * Checks the cell grid from text going in to escape sequences coming out: what put_text stores,
 * which bytes style_change gives for a step between two styles, and what render_diff sends to turn
 * one grid into another. The put_text tests read the cells back, blanks included. The diff tests
 * compare exact bytes for small edits; for harder ones they feed the output to a ScreenModel,
 * which must then show the text and styles of the target buffer.
 */
#include "terminal/buffer.h"

#include <functional>

#include <gtest/gtest.h>

#include "support/screen_model.h"

namespace zarvel {
namespace {

using testing::ScreenModel;

// Keeps the cells apart instead of joining them, so the empty symbol in the second column of a
// wide character can be checked.
std::vector<std::string> symbols(const Buffer& buffer, std::size_t y) {
  std::vector<std::string> row;
  for (std::size_t x = 0; x < buffer.width(); ++x) row.push_back(buffer.at(x, y).symbol);
  return row;
}

using Symbols = std::vector<std::string>;

TEST(BufferPutText, ControlsAndInvalidBytesNeverReachACell) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // Some literals are split because a hex escape takes in every hex digit that follows: "\x9B2J"
  // would read 9B2 as one number. U+009B is well-formed UTF-8, yet it is expected as U+FFFD, while
  // 0x1B and 0x7F become their visible control pictures.
  const Case cases[] = {
      {"a\x1b[31mb", "a␛[31mb"},
      {"\r\n\t\a", "␍␊␉␇"},
      {"x\x7Fy", "x␡y"},
      {"\xC2\x9B"
       "2J",
       "\xEF\xBF\xBD"
       "2J"},  // the one-byte CSI of C1
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    Buffer buffer(12, 1);
    buffer.put_text(0, 0, c.text, {}, 12);
    std::string row = buffer.row_text(0);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(row, c.shown);
    for (const char b : row) {
      // Where char is signed, the bytes of a UTF-8 character are negative and would all count as
      // below 0x20 without this cast.
      const auto byte = static_cast<unsigned char>(b);
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte " << int{byte};
    }
  }
}

TEST(BufferPutText, WideAndZeroWidthCharactersKeepTheColumns) {
  struct Case {
    std::string text;
    // The first column that may not be written. With 3, "ab世" stops after "b", because the wide
    // character would need columns 2 and 3.
    std::size_t right;
    Symbols cells;
    // The column after the last one written, which put_text returns. Zero-width characters do not
    // move it.
    std::size_t end;
  };
  const Case cases[] = {
      {"世界", 6, {"世", "", "界", "", " ", " "}, 4},
      {"ab世", 3, {"a", "b", " ", " ", " ", " "}, 2},  // the wide character does not fit
      {"e\xCC\x81x", 6, {"e\xCC\x81", "x", " ", " ", " ", " "}, 2},
      {"\xCC\x81"
       "a",
       6,
       {"a", " ", " ", " ", " ", " "},
       1},  // nothing to combine with
      {"a\xE2\x80\x8B"
       "b",
       6,
       {"a\xE2\x80\x8B", "b", " ", " ", " ", " "},
       2},
      {"abcdefgh", 4, {"a", "b", "c", "d", " ", " "}, 4},
      {"abc", 99, {"a", "b", "c", " ", " ", " "}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    Buffer buffer(6, 1);
    EXPECT_EQ(buffer.put_text(0, 0, c.text, {}, c.right), c.end);
    EXPECT_EQ(symbols(buffer, 0), c.cells);
  }
}

TEST(BufferPutText, AFloodOfCombiningMarksStaysOneSmallCell) {
  std::string text = "a";
  // Two bytes a mark would make a cell of 20001 bytes if all were kept. Marks beyond the limit
  // have to vanish without spilling into the next column.
  for (int i = 0; i < 10000; ++i) text += "\xCC\x81";
  Buffer buffer(3, 1);
  EXPECT_EQ(buffer.put_text(0, 0, text, {}, 3), 1u);
  EXPECT_LE(buffer.at(0, 0).symbol.size(), 32u);
  EXPECT_EQ(buffer.at(1, 0).symbol, " ");
}

// A wide character owns two cells, and half of one cannot be displayed. Overwriting either cell
// therefore has to turn the other into a space.
TEST(BufferPutText, WritingOverHalfAWideCharacterClearsTheOtherHalf) {
  Buffer left(4, 1);
  left.put_text(0, 0, "世", {}, 4);
  left.put_text(1, 0, "x", {}, 4);
  EXPECT_EQ(symbols(left, 0), (Symbols{" ", "x", " ", " "}));

  Buffer right(4, 1);
  right.put_text(1, 0, "世", {}, 4);
  right.put_text(1, 0, "y", {}, 4);
  EXPECT_EQ(symbols(right, 0), (Symbols{" ", "y", " ", " "}));

  // The new character covers columns 1 and 2, the tail of one old character and the head of the
  // next, so a single write must blank both column 0 and column 3.
  Buffer shifted(4, 1);
  shifted.put_text(0, 0, "世界", {}, 4);
  shifted.put_text(1, 0, "世", {}, 4);
  EXPECT_EQ(symbols(shifted, 0), (Symbols{" ", "世", "", " "}));
}

TEST(StyleChange, SendsOnlyWhatChanges) {
  const Style plain;
  const Style yellow = fg(Colour::Yellow);
  const Style bold_yellow = bold(yellow);
  const Style picture{Colour::BrightYellow, Colour::BrightBlue, false};
  struct Case {
    Style from, to;
    std::string sequence;
  };
  // Added or swapped attributes are sent alone. Going back to a default background needs the reset
  // too, which also clears the foreground, so picture to yellow is 0;33 and not just 0.
  const Case cases[] = {
      {plain, plain, ""},
      {plain, bold_yellow, "\x1b[1;33m"},
      {yellow, bold_yellow, "\x1b[1m"},
      {bold_yellow, yellow, "\x1b[0;33m"},  // bold goes off only with a reset
      {yellow, picture, "\x1b[93;104m"},
      {picture, yellow, "\x1b[0;33m"},
      {bold(fg(Colour::Green)), bold(fg(Colour::Blue)), "\x1b[34m"},
      {picture, plain, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sequence));
    EXPECT_EQ(style_change(c.from, c.to), c.sequence);
  }
}

TEST(RenderDiff, WritesOnlyTheChangedCells) {
  Buffer before(20, 3);
  before.put_text(0, 0, "W:  0m 05s 120ms", fg(Colour::Yellow), 20);
  // Starting from a copy, the two buffers differ only at columns 12 and 13. Being neighbours,
  // these share one cursor move and one style change.
  Buffer after = before;
  after.put_text(0, 0, "W:  0m 05s 153ms", fg(Colour::Yellow), 20);
  // Drawn from screen row 10 (0-based): the "2" that became "5" is in row 11, column 13.
  EXPECT_EQ(render_diff(before, after, 10), "\x1b[11;13H\x1b[33m53\x1b[0m");
  EXPECT_EQ(render_diff(after, after, 10), "");

  Buffer gaps = after;
  gaps.put_text(0, 2, "a", {}, 20);
  gaps.put_text(2, 2, "b", {}, 20);   // a one-cell gap is written again, not skipped
  gaps.put_text(15, 2, "c", {}, 20);  // a long one is skipped
  // The cursor stands at column 3 after "a b", and "c" belongs at column 15, hence the move of 12
  // columns to the right.
  EXPECT_EQ(render_diff(after, gaps, 0), "\x1b[3;1Ha b\x1b[12Cc");
}

// Paints `before`, applies the diff to `after`, and compares what the screen shows.
void expect_diff_shows(const Buffer& before, const Buffer& after) {
  // The frame is drawn from screen row 1, not 0, so a diff that ignored its row offset would not
  // match.
  ScreenModel screen(before.width(), before.height() + 2);
  // A diff from a blank buffer paints the whole first frame on the blank screen. The second diff
  // is only right on a screen that already shows `before`, so the order matters.
  screen.feed(render_diff(Buffer(before.width(), before.height()), before, 1));
  screen.feed(render_diff(before, after, 1));
  EXPECT_TRUE(screen.unknown().empty());
  for (std::size_t y = 0; y < after.height(); ++y) {
    EXPECT_EQ(screen.row(y + 1), after.row_text(y)) << "row " << y;
    for (std::size_t x = 0; x < after.width(); ++x) {
      EXPECT_EQ(screen.cell(x, y + 1).style, after.at(x, y).style) << "cell " << x << "," << y;
    }
  }
}

TEST(RenderDiff, TheScreenShowsTheNewFrame) {
  using Draw = std::function<void(Buffer&)>;
  struct Case {
    const char* name;
    Draw before, after;
  };
  // Two of the cases capture this by reference, so it has to outlive the loop that calls them.
  const Style yellow = fg(Colour::Yellow);
  const Case cases[] = {
      {"text changes", [](Buffer& b) { b.put_text(0, 0, "Block 001/012", {}, 30); },
       [](Buffer& b) { b.put_text(0, 0, "Block 002/012", {}, 30); }},
      {"styles change", [&](Buffer& b) { b.put_text(2, 1, "12345", bold(yellow), 30); },
       [&](Buffer& b) { b.put_text(2, 1, "12345", yellow, 30); }},
      {"wide replaced by narrow", [](Buffer& b) { b.put_text(0, 0, "世界世界", {}, 30); },
       [](Buffer& b) { b.put_text(0, 0, "abc", {}, 30); }},
      {"narrow replaced by wide", [](Buffer& b) { b.put_text(0, 0, "abcdefgh", {}, 30); },
       [](Buffer& b) { b.put_text(1, 0, "世界", {}, 30); }},
      {"wide shifted by one", [](Buffer& b) { b.put_text(0, 0, "世界", {}, 30); },
       [](Buffer& b) { b.put_text(1, 0, "世界", {}, 30); }},
      {"combining mark added", [](Buffer& b) { b.put_text(0, 2, "cafe", {}, 30); },
       [](Buffer& b) { b.put_text(0, 2, "cafe\xCC\x81", {}, 30); }},
      {"picture and dump",
       [](Buffer& b) {
         b.put_text(0, 0, "██  ██  ", Style{Colour::BrightYellow, Colour::BrightBlue, false}, 30);
         b.put_text(8, 0, "  0000: ", {}, 30);
       },
       [](Buffer& b) {
         b.put_text(0, 0, " ██  ██ ", Style{Colour::BrightYellow, Colour::BrightBlue, false}, 30);
         b.put_text(8, 0, "  0010: ", {}, 30);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both buffers start blank, so whatever `after` does not draw has to be erased: "abc" over
    // four wide characters must also clear columns 3 to 7.
    Buffer before(30, 3), after(30, 3);
    c.before(before);
    c.after(after);
    expect_diff_shows(before, after);
  }
}

}  // namespace
}  // namespace zarvel
