/*
 * Turns arbitrary bytes into text without control characters by decoding one code point at a time
 * and re-encoding it or a visible substitute.
 */
#include "text/display_text.h"

#include "text/utf8.h"

namespace zarvel {

std::string tape_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const char32_t c = decode_utf8(bytes, pos);
    if (c < 0x20) {
      // The pictures lie in the order of the controls: ESC, 0x1B, becomes U+241B.
      append_utf8(out, 0x2400 + c);  // control pictures
    } else if (c == 0x7F) {
      append_utf8(out, 0x2421);
    } else if (c >= 0x80 && c <= 0x9F) {
      append_utf8(out, kReplacementCharacter);
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

std::string tape_text(std::span<const std::uint8_t> bytes) {
  return tape_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace zarvel
