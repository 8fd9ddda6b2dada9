/*
 * These tests paint boxes into small character buffers and compare the resulting rows cell by
 * cell, and they check how a rectangle is divided in two. Each box is drawn over the whole buffer,
 * so the returned inner rectangle and the painted borders can both be worked out from the buffer's
 * size.
 */
#include "terminal/widgets.h"

#include <gtest/gtest.h>

namespace zarvel {
namespace {

TEST(SplitVertical, TopRowsThenTheRest) {
  EXPECT_EQ(split_vertical(Rect{0, 0, 80, 7}, 1),
            (std::pair{Rect{0, 0, 80, 1}, Rect{0, 1, 80, 6}}));
  // Asking for 4 rows of a 1-row rectangle gives the top part that one row; the rest starts just
  // below, at y = 4, with height 0.
  EXPECT_EQ(split_vertical(Rect{2, 3, 10, 1}, 4),
            (std::pair{Rect{2, 3, 10, 1}, Rect{2, 4, 10, 0}}));
}

TEST(DrawBox, TitleAfterTheCornerFooterCentredBothCutAtTheCorners) {
  struct Case {
    std::size_t width;
    std::string title, footer;
    std::string top, bottom;
  };
  // Width 12 leaves 10 cells between the corners: "ab" gets 4 dashes on both sides, "abc" 3 and 4.
  const Case cases[] = {
      {12, "Title", "ab", "┌Title─────┐", "└────ab────┘"},
      {12, "Title", "abc", "┌Title─────┐", "└───abc────┘"},  // odd space: the extra one right
      {8, "A long title", "too long footer", "┌A long┐", "└too lo┘"},
      {6, "", "", "┌────┐", "└────┘"},
      {8, "世界世", "", "┌世界世┐", "└──────┘"},
      {7, "世界世", "", "┌世界─┐", "└─────┘"},  // a wide character that does not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + " / " + c.footer);
    Buffer buffer(c.width, 4);
    const Rect inside = draw_box(buffer, area(buffer), plain_line(c.title), plain_line(c.footer));
    EXPECT_EQ(inside, (Rect{1, 1, c.width - 2, 2}));
    EXPECT_EQ(buffer.row_text(0), c.top);
    EXPECT_EQ(buffer.row_text(1), "│" + std::string(c.width - 2, ' ') + "│");
    EXPECT_EQ(buffer.row_text(3), c.bottom);
  }
}

TEST(DrawBox, KeepsTheStylesOfTheTitleSpans) {
  Buffer buffer(10, 3);
  const Line title{Span{"ab", bold()}, Span{"c", fg(Colour::Yellow)}};
  draw_box(buffer, area(buffer), title, Line{});
  EXPECT_EQ(buffer.at(0, 0).style, Style{});
  EXPECT_EQ(buffer.at(1, 0).style, bold());
  EXPECT_EQ(buffer.at(2, 0).style, bold());
  EXPECT_EQ(buffer.at(3, 0).style, fg(Colour::Yellow));
  EXPECT_EQ(buffer.at(4, 0).symbol, "─");
}

// One column cannot hold two borders, so the buffer must stay equal to a new one.
TEST(DrawBox, TooSmallForBordersDrawsNothing) {
  Buffer buffer(1, 5);
  EXPECT_EQ(draw_box(buffer, area(buffer), plain_line("t"), plain_line("f")).width, 0u);
  EXPECT_EQ(buffer, Buffer(1, 5));
}

}  // namespace
}  // namespace zarvel
