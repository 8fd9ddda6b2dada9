/*
 * Draws styled UTF-8 text into a grid of cells and turns the difference between two grids into
 * terminal output. Text goes in through put_text, which keeps one rule the diff relies on: a cell
 * with an empty symbol is the right half of the wide character before it. render_diff walks the
 * new grid in reading order, tracking where the cursor is and which style is active so that it
 * sends few moves and style changes.
 */
#include "terminal/buffer.h"

#include <algorithm>

#include <fmt/format.h>

#include "terminal/char_width.h"

namespace zarvel {
namespace {

// A character followed by thousands of combining marks stays a small cell.
constexpr std::size_t kMaxSymbolBytes = 32;

// Controls shown as pictures, never sent: C0 as U+2400.., DEL as U+2421, C1 as U+FFFD.
char32_t visible(char32_t c) {
  if (c < 0x20) return 0x2400 + c;
  if (c == 0x7F) return 0x2421;
  if (c >= 0x80 && c <= 0x9F) return kReplacementCharacter;
  return c;
}

// Indexes 0 to 7 count from `base` and 8 up from `bright_base`: index 9 with bases 30 and 90 gives
// 91.
void append_colour(std::string& out, Colour colour, int base, int bright_base) {
  const int index = static_cast<int>(colour);
  if (!out.empty()) out += ';';
  out += fmt::format("{}", index < 8 ? base + index : bright_base + index - 8);
}

}  // namespace

Buffer::Buffer(std::size_t width, std::size_t height)
    : width_(width), height_(height), cells_(width * height) {}

// Cell x itself is left for the caller to overwrite. Without this, a lone empty cell would be
// skipped by render_diff, or a wide symbol would spill over the new character.
void Buffer::break_wide_at(std::size_t x, std::size_t y) {
  if (x >= width_) return;
  if (at(x, y).continuation() && x > 0) at(x - 1, y).symbol = " ";
  if (x + 1 < width_ && at(x + 1, y).continuation()) at(x + 1, y).symbol = " ";
}

std::size_t Buffer::put_text(std::size_t x, std::size_t y, std::string_view text, Style style,
                             std::size_t right) {
  right = std::min(right, width_);
  if (y >= height_) return x;
  bool wrote = false;
  std::size_t last = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = visible(decode_utf8(text, pos));
    const int w = char_width(c);
    // A mark joins the last character written by this call; one that comes before any such
    // character is dropped.
    if (w == 0) {
      if (wrote) {
        std::string& symbol = at(last, y).symbol;
        std::string mark;
        append_utf8(mark, c);
        // A one-byte letter takes fifteen two-byte marks (31 bytes); the sixteenth would make 33
        // and is left out.
        if (symbol.size() + mark.size() <= kMaxSymbolBytes) symbol += mark;
      }
      continue;
    }
    if (x + w > right) break;
    break_wide_at(x, y);
    // A wide character written at column 3 over one at 4 and 5 takes column 4, so column 5 must
    // become a space.
    if (w == 2) break_wide_at(x + 1, y);
    Cell& target = at(x, y);
    target.symbol.clear();
    append_utf8(target.symbol, c);
    target.style = style;
    if (w == 2) at(x + 1, y) = Cell{"", style};
    wrote = true;
    last = x;
    x += w;
  }
  return x;
}

std::size_t Buffer::put_line(std::size_t x, std::size_t y, const Line& line, std::size_t right) {
  for (const Span& span : line) x = put_text(x, y, span.text, span.style, right);
  return x;
}

std::string Buffer::row_text(std::size_t y) const {
  std::string text;
  for (std::size_t x = 0; x < width_; ++x) text += at(x, y).symbol;
  return text;
}

std::string style_change(const Style& from, const Style& to) {
  // An empty code list would be sent as a full reset, so equal styles must leave here.
  if (from == to) return {};
  std::string codes;
  Style base = from;
  // Attributes are switched off only by a reset, which also clears everything else.
  if ((from.bold && !to.bold) || (from.fg && !to.fg) || (from.bg && !to.bg)) {
    // After the reset, whatever `to` still has is sent again: bold with colour 1 to colour 1 alone
    // gives "0;31".
    codes = "0";
    base = Style{};
  }
  if (to.bold && !base.bold) codes += codes.empty() ? "1" : ";1";
  if (to.fg && to.fg != base.fg) append_colour(codes, *to.fg, 30, 90);
  if (to.bg && to.bg != base.bg) append_colour(codes, *to.bg, 40, 100);
  return "\x1b[" + codes + "m";
}

std::string render_diff(const Buffer& previous, const Buffer& next, std::size_t top) {
  constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
  constexpr std::size_t kMaxRewrittenGap = 3;
  std::string out;
  // Assumes the terminal is in the plain style on entry; the last style change below restores that
  // for the next call.
  Style current;
  std::size_t cursor_x = kNowhere, cursor_y = kNowhere;
  const std::size_t width = next.width();
  for (std::size_t y = 0; y < next.height(); ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const Cell& cell = next.at(x, y);
      if (cell.continuation()) continue;
      const bool wide = x + 1 < width && next.at(x + 1, y).continuation();
      // A wide character is written whole from its first column, so a change in either half
      // counts.
      const bool changed =
          cell != previous.at(x, y) || (wide && next.at(x + 1, y) != previous.at(x + 1, y));
      if (!changed) continue;
      if (cursor_y == y && cursor_x != kNowhere && cursor_x < x) {
        // A short gap of plain narrow cells in the current style costs less written again.
        const std::size_t gap = x - cursor_x;
        // With the cursor at 5 and the next change at 7, two characters are sent in place of a
        // four-byte move.
        bool rewrite = gap <= kMaxRewrittenGap;
        for (std::size_t g = cursor_x; rewrite && g < x; ++g) {
          const Cell& skipped = next.at(g, y);
          rewrite = skipped.style == current && skipped.symbol.size() == 1 &&
                    !(g + 1 < width && next.at(g + 1, y).continuation());
        }
        if (rewrite) {
          for (std::size_t g = cursor_x; g < x; ++g) out += next.at(g, y).symbol;
        } else {
          out += fmt::format("\x1b[{}C", gap);
        }
      } else if (cursor_y != y || cursor_x != x) {
        out += fmt::format("\x1b[{};{}H", top + y + 1, x + 1);
      }
      out += style_change(current, cell.style);
      current = cell.style;
      out += cell.symbol;
      // After the last column this equals `width`, so no relative move follows and the next row
      // starts with an absolute one.
      cursor_x = x + (wide ? 2 : 1);
      cursor_y = y;
    }
  }
  out += style_change(current, Style{});
  return out;
}

}  // namespace zarvel
