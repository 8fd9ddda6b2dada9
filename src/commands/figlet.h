// A small reader of FIGlet fonts (.flf), enough to render a word at full width.
#ifndef ZARVEL_COMMANDS_FIGLET_H_
#define ZARVEL_COMMANDS_FIGLET_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace zarvel {

class FigletFont {
 public:
  // Reads the header and the glyphs of the characters every font has (ASCII 32 to 126,
  // then the seven German letters, which may be missing); later code-tagged glyphs are not
  // read. The error says what is wrong with the bytes.
  static tl::expected<FigletFont, std::string> parse(std::span<const std::uint8_t> bytes);

  std::size_t height() const { return height_; }

  // `height` rows: the glyphs of the characters of `text` side by side at their full
  // width, without smushing, hard blanks shown as spaces. Characters the font lacks are
  // left out.
  std::vector<std::string> render(std::string_view text) const;

 private:
  FigletFont(std::size_t height, std::map<char32_t, std::vector<std::string>> glyphs)
      : height_(height), glyphs_(std::move(glyphs)) {}

  std::size_t height_;
  std::map<char32_t, std::vector<std::string>> glyphs_;
};

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_FIGLET_H_
