// A small model of a terminal screen that understands the control sequences the
// terminal layer writes, so tests can check what a user would see, not which bytes.
#ifndef ZARVEL_TESTS_SUPPORT_SCREEN_MODEL_H_
#define ZARVEL_TESTS_SUPPORT_SCREEN_MODEL_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/buffer.h"
#include "terminal/style.h"

namespace zarvel::testing {

class ScreenModel {
 public:
  ScreenModel(std::size_t columns, std::size_t rows);

  // Applies bytes as a terminal would: text (UTF-8, wide and zero-width characters),
  // CR, LF (scrolling at the bottom row), CUP, CUF, ED, EL, SGR, the cursor's visibility
  // and position queries (counted). Anything else is recorded in `unknown()`.
  void feed(std::string_view bytes);

  // The symbols of row y joined, trailing spaces kept.
  std::string row(std::size_t y) const;
  // The same without trailing spaces.
  std::string trimmed_row(std::size_t y) const;
  const Cell& cell(std::size_t x, std::size_t y) const { return cells_[y][x]; }
  // Rows that scrolled off the top, oldest first, without trailing spaces.
  const std::vector<std::string>& scrollback() const { return scrollback_; }
  const std::vector<std::string>& unknown() const { return unknown_; }
  std::size_t rows() const { return rows_; }
  std::size_t columns() const { return columns_; }
  std::size_t cursor_row() const { return row_; }
  std::size_t cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  std::size_t position_queries() const { return position_queries_; }
  // What a terminal would answer to the queries fed so far (cursor position reports);
  // taking them empties the list.
  std::string take_replies() { return std::exchange(replies_, {}); }
  void set_cursor(std::size_t row, std::size_t column) { row_ = row, column_ = column; }

 private:
  void line_feed();
  void put(char32_t c);
  void csi(std::string_view params, char final_byte);
  void sgr(std::string_view params);

  std::size_t columns_;
  std::size_t rows_;
  std::vector<std::vector<Cell>> cells_;
  std::vector<std::string> scrollback_;
  std::vector<std::string> unknown_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  Style style_;
  bool cursor_visible_ = true;
  std::size_t position_queries_ = 0;
  std::string replies_;
};

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_SUPPORT_SCREEN_MODEL_H_
