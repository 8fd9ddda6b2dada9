/*
 * Replays terminal output onto a grid of cells. feed splits the bytes into control sequences,
 * control characters and text; csi and sgr change the cursor, the cells and the current style,
 * while put writes a character in that style and moves the cursor. Rows pushed off the top go to
 * the scrollback, and sequences the model does not handle are recorded, so a test can notice them.
 */
#include "support/screen_model.h"

#include <algorithm>
#include <cstdlib>

#include "terminal/char_width.h"

namespace zarvel::testing {
namespace {

// An empty field counts as 0 and the result has at least one element, so callers may read n[0]
// unchecked: "" gives {0} and "1;;3" gives {1, 0, 3}.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> values;
  std::size_t start = 0;
  while (start <= params.size()) {
    std::size_t end = params.find(';', start);
    if (end == std::string_view::npos) end = params.size();
    values.push_back(std::atoi(std::string(params.substr(start, end - start)).c_str()));
    start = end + 1;
  }
  return values;
}

std::string trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

ScreenModel::ScreenModel(std::size_t columns, std::size_t rows)
    : columns_(columns), rows_(rows), cells_(rows, std::vector<Cell>(columns)) {}

std::string ScreenModel::row(std::size_t y) const {
  std::string text;
  for (const Cell& cell : cells_[y]) text += cell.symbol;
  return text;
}

std::string ScreenModel::trimmed_row(std::size_t y) const { return trim(row(y)); }

// Moves down without touching the column, since CR is handled separately. On the bottom row the
// grid shifts up instead and row_ stays.
void ScreenModel::line_feed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  std::string top;
  for (const Cell& cell : cells_.front()) top += cell.symbol;
  scrollback_.push_back(trim(top));
  cells_.erase(cells_.begin());
  cells_.emplace_back(columns_);
}

void ScreenModel::put(char32_t c) {
  const int width = char_width(c);
  std::string symbol;
  append_utf8(symbol, c);
  if (width == 0) {
    // A zero-width character joins the symbol to its left and takes no cell; at column 0 it is
    // dropped.
    if (column_ > 0) cells_[row_][column_ - 1].symbol += symbol;
    return;
  }
  // The wrap waits for the next character: after ten characters in 10 columns column_ is 10 and
  // nothing has scrolled. A wide character at column 9 wraps too, as 9 + 2 > 10.
  if (column_ + width > columns_) {  // autowrap
    column_ = 0;
    line_feed();
  }
  cells_[row_][column_] = Cell{symbol, style_};
  // The right half holds an empty symbol, so a joined row shows the character once.
  if (width == 2) cells_[row_][column_ + 1] = Cell{"", style_};
  column_ += width;
}

void ScreenModel::sgr(std::string_view params) {
  // Codes apply from left to right: "0;1;31" resets, sets bold, then picks colour 1. Bright codes
  // land on 8 to 15, so 90 gives 8.
  for (const int code : numbers(params)) {
    if (code == 0) {
      style_ = Style{};
    } else if (code == 1) {
      style_.bold = true;
    } else if (code >= 30 && code <= 37) {
      style_.fg = static_cast<Colour>(code - 30);
    } else if (code >= 90 && code <= 97) {
      style_.fg = static_cast<Colour>(code - 90 + 8);
    } else if (code >= 40 && code <= 47) {
      style_.bg = static_cast<Colour>(code - 40);
    } else if (code >= 100 && code <= 107) {
      style_.bg = static_cast<Colour>(code - 100 + 8);
    } else {
      unknown_.push_back("SGR " + std::to_string(code));
    }
  }
}

void ScreenModel::csi(std::string_view params, char final_byte) {
  if (params == "?25" && (final_byte == 'l' || final_byte == 'h')) {
    cursor_visible_ = final_byte == 'h';
    return;
  }
  const std::vector<int> n = numbers(params);
  switch (final_byte) {
    case 'H':
      // Positions arrive counted from 1 and are clamped to the grid: "5;10H" means row_ 4 and
      // column_ 9, and a bare "H" goes to the top left.
      row_ = std::min<std::size_t>(std::max(n[0], 1) - 1, rows_ - 1);
      column_ = n.size() > 1 ? std::min<std::size_t>(std::max(n[1], 1) - 1, columns_ - 1) : 0;
      return;
    case 'C':
      column_ = std::min<std::size_t>(column_ + std::max(n[0], 1), columns_ - 1);
      return;
    case 'J':
      if (n[0] == 0) {
        // Erased cells become default cells, without the current style_.
        for (std::size_t x = column_; x < columns_; ++x) cells_[row_][x] = Cell{};
        for (std::size_t y = row_ + 1; y < rows_; ++y) cells_[y].assign(columns_, Cell{});
        return;
      }
      break;
    case 'K':
      if (n[0] == 2) {
        cells_[row_].assign(columns_, Cell{});
        return;
      }
      if (n[0] == 0) {
        for (std::size_t x = column_; x < columns_; ++x) cells_[row_][x] = Cell{};
        return;
      }
      break;
    case 'm':
      sgr(params);
      return;
    case 'n':
      if (params == "6") {
        ++position_queries_;
        replies_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(column_ + 1) + "R";
        return;
      }
      break;
    default:
      break;
  }
  // Unsupported parameters, such as "2J", leave the switch by break and end up here as well.
  unknown_.push_back("CSI " + std::string(params) + final_byte);
}

void ScreenModel::feed(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const char b = bytes[pos];
    if (b == '\x1b' && pos + 1 < bytes.size() && bytes[pos + 1] == '[') {
      std::size_t end = pos + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      // No state is kept between calls, so a sequence has to arrive whole in one feed.
      if (end == bytes.size()) {
        unknown_.push_back("cut CSI");
        return;
      }
      csi(bytes.substr(pos + 2, end - pos - 2), bytes[end]);
      pos = end + 1;
    } else if (b == '\r') {
      column_ = 0;
      ++pos;
    } else if (b == '\n') {
      line_feed();
      // The cast keeps UTF-8 bytes from 0x80 up out of this branch where char is signed. An ESC
      // without a following '[' does land here.
      ++pos;
    } else if (static_cast<unsigned char>(b) < 0x20 || b == 0x7F) {
      unknown_.push_back("control " + std::to_string(static_cast<int>(b)));
      ++pos;
    } else {
      put(decode_utf8(bytes, pos));
    }
  }
}

}  // namespace zarvel::testing
