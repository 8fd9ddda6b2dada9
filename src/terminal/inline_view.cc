/*
 * Keeps a block of rows on the normal screen, tracking its top row and the last frame shown.
 * create finds or makes room at the cursor; draw and insert_before first call follow_size, then
 * write, park the cursor on the view's last row and flush. That parked cursor is what follow_size
 * later reads to find the view again after a resize. When the screen can't be trusted to match the
 * last frame, `stale_` makes draw repaint everything instead of sending a diff.
 */
#include "terminal/inline_view.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <fmt/format.h>

namespace zarvel {
namespace {

constexpr auto kFirstPositionWait = std::chrono::milliseconds(1000);
constexpr auto kResizePositionWait = std::chrono::milliseconds(200);

// Takes a 0-based row, while the terminal counts from 1: row 0 becomes "1;1".
std::string move_to(std::size_t row) { return fmt::format("\x1b[{};1H", row + 1); }
constexpr std::string_view kClearToEnd = "\x1b[J";

// `first + count` must not exceed the buffer's height; nothing here checks it.
Buffer slice(const Buffer& buffer, std::size_t first, std::size_t count) {
  Buffer part(buffer.width(), count);
  for (std::size_t y = 0; y < count; ++y) {
    for (std::size_t x = 0; x < buffer.width(); ++x) part.at(x, y) = buffer.at(x, first + y);
  }
  return part;
}

}  // namespace

// `shown_` is sized through rows_for, which reads `height_`, so `height_` has to stay declared
// before it.
InlineView::InlineView(Terminal& terminal, std::size_t height, TerminalSize size, std::size_t top)
    : terminal_(&terminal),
      height_(height),
      size_(size),
      top_(top),
      shown_(size.columns, rows_for(size)) {}

std::size_t InlineView::rows_for(const TerminalSize& size) const {
  // One row is kept free above the view so that inserted rows can always be shown.
  return std::min(height_, size.rows > 1 ? size.rows - 1 : size.rows);
}

TerminalResult<InlineView> InlineView::create(Terminal& terminal, std::size_t height) {
  const TerminalResult<TerminalSize> size = terminal.size();
  if (!size) return tl::unexpected(size.error());
  InlineView view(terminal, height, *size, 0);
  const std::size_t rows = view.shown_.height();
  const TerminalResult<std::optional<CursorReport>> cursor =
      terminal.cursor_position(kFirstPositionWait);
  if (!cursor) return tl::unexpected(cursor.error());
  std::string out;
  if (*cursor) {
    const std::size_t row = std::min((*cursor)->row, size->rows - 1);
    // With 24 rows, a view of 5 and the cursor on row 21, two rows are missing: two line feeds on
    // the bottom row scroll the screen and the top becomes 19.
    if (row + rows > size->rows) {
      out = move_to(size->rows - 1) + std::string(row + rows - size->rows, '\n');
      view.top_ = size->rows - rows;
    } else {
      view.top_ = row;
    }
  } else {
    // Wherever the cursor is, this many line feeds leave it on the bottom row.
    view.answers_position_ = false;
    out = "\r" + std::string(size->rows - 1, '\n');
    view.top_ = size->rows - rows;
  }
  terminal.write(out);
  if (TerminalResult<void> sent = terminal.flush(); !sent) return tl::unexpected(sent.error());
  return view;
}

TerminalResult<void> InlineView::follow_size() {
  const TerminalResult<TerminalSize> size = terminal_->size();
  if (!size) return tl::unexpected(size.error());
  if (*size == size_) return {};
  // The terminal moves the cursor with its line, so it still marks the view's last row.
  if (answers_position_) {
    const TerminalResult<std::optional<CursorReport>> cursor =
        terminal_->cursor_position(kResizePositionWait);
    if (!cursor) return tl::unexpected(cursor.error());
    if (*cursor) {
      const std::size_t last = (*cursor)->row;
      // Uses the old frame's height, so it must run before `shown_` is replaced: a cursor on row
      // 20 under a 5-row view puts the top at 16. A view that would start above the screen gets 0.
      top_ = last + 1 >= shown_.height() ? last + 1 - shown_.height() : 0;
    } else {
      answers_position_ = false;
    }
  }
  size_ = *size;
  const std::size_t rows = rows_for(size_);
  top_ = std::min(top_, size_.rows - rows);
  // render_diff needs two buffers of one size, so the old frame cannot serve as a base any more.
  shown_ = Buffer(size_.columns, rows);
  stale_ = true;
  return {};
}

void InlineView::repaint(const Buffer& frame) {
  terminal_->write(move_to(top_));
  terminal_->write(kClearToEnd);
  // The rows were just cleared, so a diff against a blank buffer writes only the cells that are
  // not plain spaces.
  terminal_->write(render_diff(Buffer(frame.width(), frame.height()), frame, top_));
}

void InlineView::park_cursor() { terminal_->write(move_to(top_ + shown_.height() - 1)); }

void InlineView::move_below() {
  park_cursor();
  // A line feed on the bottom row scrolls; without output processing it keeps the column.
  terminal_->write("\n");
}

TerminalResult<void> InlineView::draw(const Render& render) {
  // Comes before the frame is made, so that `render` gets a buffer of the current size.
  if (TerminalResult<void> followed = follow_size(); !followed) return followed;
  Buffer next(shown_.width(), shown_.height());
  render(next);
  if (stale_) {
    repaint(next);
    // Any output moves the cursor, so it is parked again; an unchanged frame writes nothing and
    // leaves it in place.
    park_cursor();
  } else if (const std::string diff = render_diff(shown_, next, top_); !diff.empty()) {
    terminal_->write(diff);
    park_cursor();
  }
  shown_ = std::move(next);
  stale_ = false;
  return terminal_->flush();
}

TerminalResult<void> InlineView::insert_before(std::size_t rows, const Render& render) {
  if (rows == 0) return {};
  if (TerminalResult<void> followed = follow_size(); !followed) return followed;
  Buffer inserted(size_.columns, rows);
  render(inserted);
  const std::size_t view_rows = shown_.height();
  // Rows are inserted in batches no larger than the space above the view. With 24 rows and a view
  // of 5, 30 rows go in as 19 and then 11. A one-row screen has no room, and the loop must not
  // run, as it would never advance.
  const std::size_t room = size_.rows - view_rows;
  for (std::size_t first = 0; room > 0 && first < rows;) {
    const std::size_t count = std::min(room, rows - first);
    // Line feeds on the bottom row push the top of the screen into the scroll-back.
    if (top_ + count + view_rows > size_.rows) {
      const std::size_t scroll = top_ + count + view_rows - size_.rows;
      terminal_->write(move_to(size_.rows - 1));
      terminal_->write(std::string(scroll, '\n'));
      // Cannot go below zero: `count` is at most `room`, so `scroll` is at most `top_`.
      top_ -= scroll;
    }
    terminal_->write(move_to(top_));
    terminal_->write(kClearToEnd);
    terminal_->write(
        render_diff(Buffer(size_.columns, count), slice(inserted, first, count), top_));
    top_ += count;
    first += count;
  }
  // The batches scrolled the old view or cleared it, so it is written again below them.
  repaint(shown_);
  park_cursor();
  stale_ = false;
  return terminal_->flush();
}

}  // namespace zarvel
