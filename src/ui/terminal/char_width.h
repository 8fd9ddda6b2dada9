// How many terminal columns a character takes, and UTF-8 decoding for the cell buffer.
#ifndef ZARVEL_UI_TERMINAL_CHAR_WIDTH_H_
#define ZARVEL_UI_TERMINAL_CHAR_WIDTH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvel {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// 2 for East Asian wide and fullwidth characters (CJK, most emoji), 0 for combining marks,
// format characters and controls, 1 otherwise.
int char_width(char32_t c);

// Columns that `text` (UTF-8) takes, with an invalid sequence counted as one U+FFFD.
std::size_t text_width(std::string_view text);

// The code point that starts at `pos`; `pos` moves past it. An invalid or cut sequence
// gives U+FFFD and moves one byte (so the next byte is tried again). Requires pos < size.
char32_t decode_utf8(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t c);

}  // namespace zarvel

#endif  // ZARVEL_UI_TERMINAL_CHAR_WIDTH_H_
