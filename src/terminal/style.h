// Styled text for the terminal: a line is a list of spans, a span a text with a style.
#ifndef ZARVEL_TERMINAL_STYLE_H_
#define ZARVEL_TERMINAL_STYLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarvel {

// Entries of the terminal's 16-colour palette.
enum class Colour : std::uint8_t {
  Green = 2,
  Yellow = 3,
  Blue = 4,
  BrightYellow = 11,
  BrightBlue = 12,
};

// No colour means the terminal's default; a style with nothing set is the plain style.
struct Style {
  std::optional<Colour> fg;
  std::optional<Colour> bg;
  bool bold = false;

  bool operator==(const Style&) const = default;
};

inline Style fg(Colour colour) { return Style{colour, std::nullopt, false}; }
inline Style bold() { return Style{std::nullopt, std::nullopt, true}; }
inline Style bold(Style style) {
  style.bold = true;
  return style;
}

struct Span {
  std::string text;
  Style style;

  bool operator==(const Span&) const = default;
};

using Line = std::vector<Span>;

// A line of one span without style.
inline Line plain_line(std::string text) { return Line{Span{std::move(text), {}}}; }

}  // namespace zarvel

#endif  // ZARVEL_TERMINAL_STYLE_H_
