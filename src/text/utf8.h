// UTF-8 decoding and encoding, shared by the display of tape text and the terminal.
#ifndef ZARVEL_TEXT_UTF8_H_
#define ZARVEL_TEXT_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvel {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point that starts at `pos`; `pos` moves past it. An invalid or cut sequence
// gives one U+FFFD for its maximal valid prefix (at least one byte), as decoders commonly
// do, so that the byte after it is tried again. Requires pos < text.size().
char32_t decode_utf8(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t c);

}  // namespace zarvel

#endif  // ZARVEL_TEXT_UTF8_H_
