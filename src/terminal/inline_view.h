// A view of a fixed number of rows at the cursor, below what the terminal already shows
// (not a full-screen application): frames are drawn into it, and rows inserted above it
// scroll up into the terminal's scroll-back. It stays on the screen when the view goes.
#ifndef ZARVEL_TERMINAL_INLINE_VIEW_H_
#define ZARVEL_TERMINAL_INLINE_VIEW_H_

#include <cstddef>
#include <functional>

#include "terminal/buffer.h"
#include "terminal/terminal.h"

namespace zarvel {

class InlineView {
 public:
  using Render = std::function<void(Buffer&)>;

  // Takes `height` rows from the cursor's row down, scrolling the screen up when they do
  // not fit below it. Asks the terminal where the cursor is; a terminal that does not
  // answer gets the view at its bottom. The terminal is written to but outlives the view.
  static TerminalResult<InlineView> create(Terminal& terminal, std::size_t height);

  // Draws one frame: `render` fills a buffer of the view's size (the terminal's width;
  // `height` rows, fewer in a terminal not taller than that), and only the cells that
  // differ from the previous frame are written. Follows a change of the terminal's size.
  TerminalResult<void> draw(const Render& render);

  // Inserts `rows` full-width rows above the view, drawn by `render` into a buffer of that
  // many rows; what is above scrolls up and the view, shown again below them, keeps its
  // last frame.
  TerminalResult<void> insert_before(std::size_t rows, const Render& render);

  // Moves the cursor to the start of the row under the view, scrolling the screen up when
  // the view ends on its bottom row: what is written next starts below the last frame.
  // The view is done with then; it is not drawn again.
  void move_below();

  // The screen row of the view's first row (0-based), and its rows shown.
  std::size_t top() const { return top_; }
  std::size_t shown_rows() const { return shown_.height(); }

 private:
  InlineView(Terminal& terminal, std::size_t height, TerminalSize size, std::size_t top);

  std::size_t rows_for(const TerminalSize& size) const;
  // Takes a new terminal size into account; the next write repaints the whole view.
  TerminalResult<void> follow_size();
  // Clears the view's rows and writes the whole of `frame`.
  void repaint(const Buffer& frame);
  // The cursor waits at the start of the view's last row, so that text printed after the
  // program ends starts below the last frame.
  void park_cursor();

  Terminal* terminal_;
  std::size_t height_;
  TerminalSize size_;
  std::size_t top_;
  Buffer shown_;
  bool answers_position_ = true;
  bool stale_ = true;  // the screen may not show `shown_`
};

}  // namespace zarvel

#endif  // ZARVEL_TERMINAL_INLINE_VIEW_H_
