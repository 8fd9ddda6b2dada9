/*
 * Divides areas and draws a bordered box, measuring text in terminal columns rather than bytes.
 * The box is laid down as edges, then corners, then title and footer, so the texts replace the
 * border under them.
 */
#include "terminal/widgets.h"

#include <algorithm>

#include "terminal/char_width.h"

namespace zarvel {

std::pair<Rect, Rect> split_vertical(const Rect& rect, std::size_t top_rows) {
  // The limit keeps the unsigned height - top from wrapping: height 5 with top_rows 8 gives parts
  // of 5 and 0.
  const std::size_t top = std::min(top_rows, rect.height);
  return {Rect{rect.x, rect.y, rect.width, top},
          Rect{rect.x, rect.y + top, rect.width, rect.height - top}};
}

std::size_t line_width(const Line& line) {
  std::size_t width = 0;
  for (const Span& span : line) width += text_width(span.text);
  return width;
}

Rect draw_box(Buffer& buffer, const Rect& rect, const Line& title, const Line& footer) {
  // Two borders need two cells each way; below that the width - 2 further down would wrap.
  if (rect.width < 2 || rect.height < 2) return Rect{rect.x, rect.y, 0, 0};
  const std::size_t left = rect.x, right = rect.right() - 1;
  const std::size_t top = rect.y, bottom = rect.bottom() - 1;
  for (std::size_t x = left + 1; x < right; ++x) {
    buffer.put_text(x, top, "─", {}, x + 1);
    buffer.put_text(x, bottom, "─", {}, x + 1);
  }
  for (std::size_t y = top + 1; y < bottom; ++y) {
    buffer.put_text(left, y, "│", {}, left + 1);
    buffer.put_text(right, y, "│", {}, right + 1);
  }
  buffer.put_text(left, top, "┌", {}, left + 1);
  buffer.put_text(right, top, "┐", {}, right + 1);
  buffer.put_text(left, bottom, "└", {}, left + 1);
  buffer.put_text(right, bottom, "┘", {}, right + 1);

  const std::size_t between = rect.width - 2;
  buffer.put_line(left + 1, top, title, right);
  const std::size_t footer_width = line_width(footer);
  // With width 20 and a 7-column footer, between is 18 and offset 5. A footer too wide starts at
  // the corner and is cut.
  const std::size_t offset = footer_width < between ? (between - footer_width) / 2 : 0;
  buffer.put_line(left + 1 + offset, bottom, footer, right);
  return Rect{left + 1, top + 1, between, rect.height - 2};
}

}  // namespace zarvel
