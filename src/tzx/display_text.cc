/*
 * Turns raw tape bytes into UTF-8 that can be displayed. The loop in the span overload decodes one
 * ASCII byte or one multi-byte sequence per pass and hands the code point to append_safe, which
 * swaps control characters for visible symbols before append_utf8 encodes it. Input that does not
 * decode becomes U+FFFD, so arbitrary bytes are accepted and no raw control character reaches the
 * result.
 */
#include "tzx/display_text.h"

namespace zarvel {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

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

void append_safe(std::string& out, char32_t c) {
  if (c < 0x20) {
    // The control pictures follow the order of the control codes, so 0x0A becomes U+240A; line
    // breaks and tabs are replaced too.
    append_utf8(out, 0x2400 + c);
  } else if (c == 0x7F) {
    append_utf8(out, 0x2421);
  } else if (c >= 0x80 && c <= 0x9F) {
    out += kReplacement;
  } else {
    append_utf8(out, c);
  }
}

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string tape_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      append_safe(out, b);
      ++i;
      continue;
    }
    // Length and the allowed range of the second byte (excludes overlongs and surrogates).
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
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
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a sequence.
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: for E2 82 AC the mask is 0x0F, and c goes 0x2,
    // 0x82, 0x20AC.
    char32_t c = b & (0xFF >> (length + 1));
    std::size_t taken = 1;
    bool valid = true;
    for (; taken < length; ++taken) {
      if (i + taken >= bytes.size()) {
        valid = false;
        break;
      }
      const std::uint8_t next = bytes[i + taken];
      const bool ok = taken == 1 ? (next >= low && next <= high) : is_continuation(next);
      if (!ok) {
        valid = false;
        break;
      }
      c = (c << 6) | (next & 0x3F);
    }
    if (valid) {
      append_safe(out, c);
    } else {
      out += kReplacement;  // one for the maximal valid prefix that was cut short
    }
    // The byte that broke a sequence is not counted in `taken`, so it is decoded afresh: E2 82 41
    // gives one U+FFFD and then "A".
    i += taken;
  }
  return out;
}

std::string tape_text(std::string_view bytes) {
  return tape_text(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace zarvel
