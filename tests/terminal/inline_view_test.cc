/*
 * Runs an inline view on a pseudo terminal and checks what a user would see. The view writes to
 * the pseudo terminal, show() passes those bytes to a ScreenModel, and the tests compare its rows,
 * cursor and scrollback. In the other direction the tests play the terminal and type the cursor
 * position reply, which has to be waiting before the call that asks for it. Output must be fed to
 * the model before the screen is checked.
 */
#include "terminal/inline_view.h"

#include <gtest/gtest.h>

#include "support/pseudo_terminal.h"
#include "support/screen_model.h"

namespace zarvel {
namespace {

using testing::PseudoTerminal;
using testing::ScreenModel;

constexpr std::size_t kColumns = 40;
constexpr std::size_t kRows = 20;
constexpr std::size_t kHeight = 7;

// A frame whose rows say which frame and row they are.
InlineView::Render frame(int number) {
  return [number](Buffer& buffer) {
    for (std::size_t y = 0; y < buffer.height(); ++y) {
      buffer.put_text(0, y, "frame " + std::to_string(number) + " row " + std::to_string(y),
                      y == 0 ? bold() : Style{}, buffer.width());
    }
    // Writing the last column of the last row is the delicate spot: many terminals hold back the
    // wrap there, and one character too many would scroll the screen.
    buffer.put_text(buffer.width() - 1, buffer.height() - 1, "|", {}, buffer.width());
  };
}

// Numbers follow the row within the buffer, so a 30-row insert comes out right only if the
// function sees all 30 rows in one buffer.
InlineView::Render numbered_rows(std::size_t first) {
  return [first](Buffer& buffer) {
    for (std::size_t y = 0; y < buffer.height(); ++y) {
      buffer.put_text(0, y, "inserted " + std::to_string(first + y), {}, buffer.width());
    }
  };
}

std::string trimmed(const Buffer& buffer, std::size_t y) {
  std::string text = buffer.row_text(y);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The model knows only what it is fed, so it lags behind the pseudo terminal until show() is
// called.
class InlineViewTest : public ::testing::Test {
 protected:
  InlineViewTest() : pty_(kColumns, kRows), terminal_(pty_.terminal_fd(), pty_.terminal_fd()) {
    // Without raw mode the terminal would echo a typed reply and hold it back until a line end.
    // EXPECT is used because a constructor cannot contain ASSERT.
    EXPECT_TRUE(terminal_.enable_raw_mode());
  }

  // The screen before the program: `lines` rows of shell output, the cursor below them.
  void shell_output(std::size_t lines) {
    for (std::size_t i = 0; i < lines; ++i) screen_.feed("shell " + std::to_string(i) + "\r\n");
  }

  // Creates the view, the terminal answering the position query as `screen_` says.
  InlineView create() {
    // The model counts from 0 and the reply from 1: after three shell lines the cursor is in row
    // 3, and the reply is "\x1b[4;1R".
    pty_.type("\x1b[" + std::to_string(screen_.cursor_row() + 1) + ";" +
              std::to_string(screen_.cursor_column() + 1) + "R");
    TerminalResult<InlineView> view = InlineView::create(terminal_, kHeight);
    EXPECT_TRUE(view);
    show();
    return std::move(*view);
  }

  // output() hands over each byte once, so repeated calls never feed the model the same bytes
  // twice.
  void show() { screen_.feed(pty_.output()); }

  void expect_frame_at(std::size_t top, int number) {
    Buffer expected(kColumns, kHeight);
    frame(number)(expected);
    for (std::size_t y = 0; y < kHeight; ++y) {
      EXPECT_EQ(screen_.trimmed_row(top + y), trimmed(expected, y)) << "screen row " << top + y;
    }
    EXPECT_EQ(screen_.cell(0, top).style, bold());
    // The cursor must rest at the start of the view's last row. The resize test builds on this, as
    // the view finds its new top from the cursor row.
    EXPECT_EQ(screen_.cursor_row(), top + kHeight - 1);
    EXPECT_EQ(screen_.cursor_column(), 0u);
  }

  // The order matters: terminal_ uses the descriptor of pty_, so it must be built after it and
  // destroyed before it, while raw mode can still be switched off.
  PseudoTerminal pty_;
  Terminal terminal_;
  ScreenModel screen_{kColumns, kRows};
};

TEST_F(InlineViewTest, TakesTheRowsBelowTheCursor) {
  shell_output(3);
  InlineView view = create();
  EXPECT_EQ(view.top(), 3u);
  ASSERT_TRUE(view.draw(frame(1)));
  show();
  EXPECT_EQ(screen_.trimmed_row(2), "shell 2");
  expect_frame_at(3, 1);
  EXPECT_TRUE(screen_.scrollback().empty());
  EXPECT_TRUE(screen_.unknown().empty()) << ::testing::PrintToString(screen_.unknown());
}

TEST_F(InlineViewTest, NearTheBottomTheScreenScrollsUpToMakeRoom) {
  shell_output(17);
  InlineView view = create();
  // Seven rows from row 17 would end at 24 on a screen of 20, so four shell lines scroll out and
  // the view starts at row 13.
  EXPECT_EQ(view.top(), kRows - kHeight);
  ASSERT_TRUE(view.draw(frame(1)));
  show();
  EXPECT_EQ(screen_.trimmed_row(kRows - kHeight - 1), "shell 16");
  expect_frame_at(kRows - kHeight, 1);
  EXPECT_EQ(screen_.scrollback(),
            (std::vector<std::string>{"shell 0", "shell 1", "shell 2", "shell 3"}));
}

TEST_F(InlineViewTest, WithoutAnAnswerToThePositionQueryTheViewGoesToTheBottom) {
  shell_output(2);
  // No reply was typed, so create() has to stop waiting by itself and still succeed.
  TerminalResult<InlineView> view = InlineView::create(terminal_, kHeight);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->top(), kRows - kHeight);
  ASSERT_TRUE(view->draw(frame(1)));
  show();
  expect_frame_at(kRows - kHeight, 1);
}

TEST_F(InlineViewTest, ASecondFrameWritesOnlyWhatChanged) {
  InlineView view = create();
  ASSERT_TRUE(view.draw(frame(1)));
  show();
  ASSERT_TRUE(view.draw(frame(1)));
  // An unchanged frame sends nothing, not even a cursor move.
  EXPECT_EQ(pty_.output(), "");
  ASSERT_TRUE(view.draw(frame(2)));
  const std::string output = pty_.output();
  screen_.feed(output);
  expect_frame_at(0, 2);
  // Seven "1"s became "2"s, each with a cursor move, and the cursor went back.
  EXPECT_LT(output.size(), 120u) << ::testing::PrintToString(output);
}

TEST_F(InlineViewTest, InsertedRowsGoAboveTheViewWhichKeepsItsFrame) {
  shell_output(2);
  InlineView view = create();
  ASSERT_TRUE(view.draw(frame(1)));
  ASSERT_TRUE(view.insert_before(3, numbered_rows(0)));
  show();
  EXPECT_EQ(screen_.trimmed_row(1), "shell 1");
  EXPECT_EQ(screen_.trimmed_row(2), "inserted 0");
  EXPECT_EQ(screen_.trimmed_row(4), "inserted 2");
  EXPECT_EQ(view.top(), 5u);
  expect_frame_at(5, 1);

  // More rows than the screen holds: they scroll through in order, the view stays whole.
  ASSERT_TRUE(view.insert_before(30, numbered_rows(3)));
  show();
  EXPECT_EQ(view.top(), kRows - kHeight);
  expect_frame_at(kRows - kHeight, 1);
  // Scrollback and the 13 rows above the view together form the whole history, two shell lines and
  // 33 inserted ones, so a lost, repeated or misplaced row shows up.
  std::vector<std::string> all = screen_.scrollback();
  for (std::size_t y = 0; y < kRows - kHeight; ++y) all.push_back(screen_.trimmed_row(y));
  std::vector<std::string> expected = {"shell 0", "shell 1"};
  for (int i = 0; i < 33; ++i) expected.push_back("inserted " + std::to_string(i));
  EXPECT_EQ(all, expected);

  // The next frame is again a diff against what the screen shows.
  ASSERT_TRUE(view.draw(frame(2)));
  show();
  expect_frame_at(kRows - kHeight, 2);
  EXPECT_TRUE(screen_.unknown().empty()) << ::testing::PrintToString(screen_.unknown());
}

TEST_F(InlineViewTest, FollowsAResizeOnTheNextFrame) {
  shell_output(5);
  InlineView view = create();
  ASSERT_TRUE(view.draw(frame(1)));
  show();
  // The window gets narrower and lower; the terminal keeps the cursor on its line, which
  // is now the 12th row.
  pty_.resize(30, 16);
  pty_.type("\x1b[12;1R");
  ASSERT_TRUE(view.draw(frame(2)));
  // The cursor's row 12, counted from 1, is the view's last, so its seven rows start at row 5,
  // counted from 0.
  EXPECT_EQ(view.top(), 12u - kHeight);
  // This model starts blank, so the rows match only if the whole frame is drawn again and not just
  // its difference from frame 1.
  ScreenModel narrow(30, 16);
  narrow.set_cursor(11, 0);
  narrow.feed(pty_.output());
  EXPECT_EQ(narrow.position_queries(), 1u);
  EXPECT_EQ(narrow.trimmed_row(5), "frame 2 row 0");
  EXPECT_EQ(narrow.row(11), "frame 2 row 6" + std::string(16, ' ') + "|");
}

TEST_F(InlineViewTest, AShortTerminalKeepsOneRowForInsertedText) {
  pty_.resize(kColumns, 5);
  ScreenModel small(kColumns, 5);
  pty_.type("\x1b[1;1R");
  TerminalResult<InlineView> view = InlineView::create(terminal_, kHeight);
  ASSERT_TRUE(view);
  // Seven rows were asked for, but one of the five stays free. Both inserted rows pass through it,
  // which pushes "inserted 0" into the scrollback.
  EXPECT_EQ(view->shown_rows(), 4u);
  ASSERT_TRUE(view->draw(frame(1)));
  ASSERT_TRUE(view->insert_before(2, numbered_rows(0)));
  small.feed(pty_.output());
  EXPECT_EQ(small.scrollback(), (std::vector<std::string>{"inserted 0"}));
  EXPECT_EQ(small.trimmed_row(0), "inserted 1");
  EXPECT_EQ(small.trimmed_row(1), "frame 1 row 0");
  EXPECT_EQ(small.row(4), "frame 1 row 3" + std::string(26, ' ') + "|");
}

}  // namespace
}  // namespace zarvel
