// Layout and the bordered box, drawn into a Buffer.
#ifndef ZARVEL_TERMINAL_WIDGETS_H_
#define ZARVEL_TERMINAL_WIDGETS_H_

#include <cstddef>
#include <utility>

#include "terminal/buffer.h"
#include "terminal/style.h"

namespace zarvel {

struct Rect {
  std::size_t x = 0;
  std::size_t y = 0;
  std::size_t width = 0;
  std::size_t height = 0;

  std::size_t right() const { return x + width; }
  std::size_t bottom() const { return y + height; }
  bool operator==(const Rect&) const = default;
};

// The whole buffer.
inline Rect area(const Buffer& buffer) { return Rect{0, 0, buffer.width(), buffer.height()}; }

// A top part `top_rows` high (less if `rect` is shorter) and the rest below it.
std::pair<Rect, Rect> split_vertical(const Rect& rect, std::size_t top_rows);

// Draws single-line borders around `rect`, `title` over the top border from the column
// after the corner and `footer` centred over the bottom border, both cut before the
// corners. Returns the area inside the borders (empty when `rect` is too small).
Rect draw_box(Buffer& buffer, const Rect& rect, const Line& title, const Line& footer);

// Columns that the spans of `line` take.
std::size_t line_width(const Line& line);

}  // namespace zarvel

#endif  // ZARVEL_TERMINAL_WIDGETS_H_
