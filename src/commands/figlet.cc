/*
 * Turns the bytes of a FIGlet font into a table of glyphs, then joins glyphs row by row to draw
 * text. Parsing is one forward pass: the header gives the glyph height and how many comment lines
 * to skip, and after that a glyph's character is known only by its position in the file. Rows are
 * cleaned and copied as they are read, so the finished font keeps no view into the input bytes.
 */
#include "commands/figlet.h"

#include <charconv>

#include <fmt/format.h>

#include "terminal/char_width.h"

namespace zarvel {
namespace {

constexpr std::string_view kSignature = "flf2a";
constexpr std::size_t kMaxHeight = 256;
// The order is that of the glyphs in the file; changing it would give letters the wrong shapes.
constexpr char32_t kGermanLetters[] = {196, 214, 220, 228, 246, 252, 223};

// The lines of the file without their line ends.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // May land one past the end of the text, which the >= test above allows for; a final line
    // break adds no empty line.
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool read_number(std::string_view& rest, long& value) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc()) return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return true;
}

// A glyph row: trailing blanks, then the end mark (the last character, repeated on the
// glyph's last row) removed; hard blanks become spaces.
std::string glyph_row(std::string_view line, char hard_blank) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (!line.empty()) {
    // Taken from the row itself, as fonts may differ in it. With $ as the hard blank, "|_$ @@"
    // becomes "|_  ": blanks before the mark count towards the width and stay.
    const char end_mark = line.back();
    while (!line.empty() && line.back() == end_mark) line.remove_suffix(1);
  }
  std::string row(line);
  for (char& c : row) {
    if (c == hard_blank) c = ' ';
  }
  return row;
}

}  // namespace

tl::expected<FigletFont, std::string> FigletFont::parse(std::span<const std::uint8_t> bytes) {
  LineReader lines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::string_view header;
  if (!lines.next(header) || !header.starts_with(kSignature) ||
      header.size() <= kSignature.size()) {
    return tl::unexpected(std::string("not a FIGlet font: the signature flf2a is missing"));
  }
  const char hard_blank = header[kSignature.size()];
  std::string_view rest = header.substr(kSignature.size() + 1);
  long height = 0, baseline = 0, max_length = 0, old_layout = 0, comment_lines = 0;
  // Only height and comment_lines are used; the three between are read to get past them. From
  // "flf2a$ 6 5 16 15 11" come height 6 and 11 comment lines.
  if (!read_number(rest, height) || !read_number(rest, baseline) ||
      !read_number(rest, max_length) || !read_number(rest, old_layout) ||
      !read_number(rest, comment_lines)) {
    return tl::unexpected(std::string("the FIGlet font header is incomplete"));
  }
  // The test for below 1 comes first, so a negative height never reaches the unsigned cast.
  if (height < 1 || static_cast<std::size_t>(height) > kMaxHeight || comment_lines < 0) {
    return tl::unexpected(fmt::format(
        "the FIGlet font header is invalid: height {}, {} comment lines", height, comment_lines));
  }
  std::string_view line;
  for (long i = 0; i < comment_lines; ++i) {
    if (!lines.next(line))
      return tl::unexpected(std::string("the FIGlet font ends in its comment"));
  }

  const auto read_glyph = [&](std::vector<std::string>& glyph) {
    for (long row = 0; row < height; ++row) {
      if (!lines.next(line)) return false;
      glyph.push_back(glyph_row(line, hard_blank));
    }
    return true;
  };
  std::map<char32_t, std::vector<std::string>> glyphs;
  for (char32_t c = 32; c <= 126; ++c) {
    std::vector<std::string> glyph;
    if (!read_glyph(glyph)) {
      return tl::unexpected(fmt::format("the FIGlet font ends before the glyph of character {}",
                                        static_cast<std::uint32_t>(c)));
    }
    glyphs.emplace(c, std::move(glyph));
  }
  for (const char32_t c : kGermanLetters) {
    std::vector<std::string> glyph;
    // Running out here is no error: a partly read glyph is dropped and the font keeps those before
    // it.
    if (!read_glyph(glyph)) break;
    glyphs.emplace(c, std::move(glyph));
  }
  return FigletFont(static_cast<std::size_t>(height), std::move(glyphs));
}

std::vector<std::string> FigletFont::render(std::string_view text) const {
  std::vector<std::string> rows(height_);
  for (std::size_t pos = 0; pos < text.size();) {
    // decode_utf8 moves pos on, so a character without a glyph can simply be skipped.
    const auto glyph = glyphs_.find(decode_utf8(text, pos));
    if (glyph == glyphs_.end()) continue;
    // In range because parse stores a glyph only once all height_ rows are read.
    for (std::size_t row = 0; row < height_; ++row) rows[row] += glyph->second[row];
  }
  return rows;
}

}  // namespace zarvel
