// A grid of terminal cells, what a frame or a row printed above the view is drawn into,
// and the diff that turns one grid on the screen into another.
#ifndef ZARVEL_TERMINAL_BUFFER_H_
#define ZARVEL_TERMINAL_BUFFER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/style.h"

namespace zarvel {

// One column of the screen: a character with the zero-width characters that follow it.
// The second column of a wide character has an empty symbol.
struct Cell {
  std::string symbol = " ";
  Style style;

  bool continuation() const { return symbol.empty(); }
  bool operator==(const Cell&) const = default;
};

class Buffer {
 public:
  Buffer(std::size_t width, std::size_t height);

  std::size_t width() const { return width_; }
  std::size_t height() const { return height_; }
  const Cell& at(std::size_t x, std::size_t y) const { return cells_[y * width_ + x]; }
  // A cell to set directly; the caller keeps wide characters whole.
  Cell& at(std::size_t x, std::size_t y) { return cells_[y * width_ + x]; }

  // Writes `text` (UTF-8) from column x of row y, stopping before column `right` (clamped
  // to the width); returns the column after the last one written. Control characters
  // become visible pictures and invalid UTF-8 becomes U+FFFD, so cell text never carries
  // a control sequence. A wide character that does not fit whole is not written.
  std::size_t put_text(std::size_t x, std::size_t y, std::string_view text, Style style,
                       std::size_t right);
  // The spans of `line` one after another, the same way.
  std::size_t put_line(std::size_t x, std::size_t y, const Line& line, std::size_t right);

  // The symbols of row y joined, for tests and logs.
  std::string row_text(std::size_t y) const;

  bool operator==(const Buffer&) const = default;

 private:
  // Clears the other half of a wide character that a write at x is about to break.
  void break_wide_at(std::size_t x, std::size_t y);

  std::size_t width_;
  std::size_t height_;
  std::vector<Cell> cells_;
};

// Control sequences that turn the screen rows `top`.. (0-based), showing `previous`, into
// `next`: only the cells that differ are written, with only the attribute changes they
// need, and the style is back to plain at the end. Both buffers have the same size.
std::string render_diff(const Buffer& previous, const Buffer& next, std::size_t top);

// The SGR sequence that changes the terminal's current style `from` into `to` ("" if equal).
std::string style_change(const Style& from, const Style& to);

}  // namespace zarvel

#endif  // ZARVEL_TERMINAL_BUFFER_H_
