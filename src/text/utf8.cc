/*
 * Converts between UTF-8 bytes and code points, one at a time. The decoder moves the caller's
 * position by at least one byte whatever it finds, so a loop over the text always ends.
 */
#include "text/utf8.h"

namespace zarvel {
namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

char32_t decode_utf8(std::string_view text, std::size_t& pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // second byte: no overlongs, surrogates or > U+10FFFF
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  }
  // Not a lead byte: 0x80 to 0xC1, or 0xF5 and above.
  if (length == 0) {
    ++pos;
    return kReplacementCharacter;
  }
  // Keeps the payload bits of the lead byte. For E2 82 AC the mask is 0x0F and c goes 0x2, 0x82,
  // 0x20AC.
  char32_t c = b & (0xFF >> (length + 1));
  std::size_t taken = 1;
  for (; taken < length; ++taken) {
    if (pos + taken >= text.size()) break;
    const auto next = static_cast<unsigned char>(text[pos + taken]);
    const bool ok = taken == 1 ? (next >= low && next <= high) : is_continuation(next);
    if (!ok) break;
    c = (c << 6) | (next & 0x3F);
  }
  // Only accepted bytes are skipped: E2 82 41 moves by two, gives one U+FFFD, and 41 is decoded
  // next.
  pos += taken;
  return taken == length ? c : kReplacementCharacter;
}

// Expects a valid code point and checks nothing; decode_utf8 yields only such values.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace zarvel
