/*
 * Turns raw terminal bytes into key events and cursor reports. feed appends to `pending_` and
 * calls parse_one on its front again and again; that picks the CSI, SS3 or plain parser by the
 * first bytes. Each answers with an event, a number of bytes to drop, or "incomplete", which
 * leaves the bytes for the next feed. A lone ESC may be a key or the start of a sequence, so it
 * stays pending until more bytes come or flush settles it.
 */
#include "terminal/keys.h"

#include <optional>

#include "terminal/char_width.h"

namespace zarvel {
namespace {

constexpr char kEsc = '\x1b';
// Longer CSI sequences are not keys; dropping them keeps a flood of bytes from piling up.
constexpr std::size_t kMaxCsiLength = 64;

// `length` must be at least 1 for kEvent and kDropped, or the loop in feed would not advance.
struct Parsed {
  enum Status { kEvent, kDropped, kIncomplete } status;
  std::size_t length = 0;  // bytes taken, for kEvent and kDropped
  InputEvent event{};
};

Parsed event(std::size_t length, InputEvent e) { return {Parsed::kEvent, length, e}; }
Parsed dropped(std::size_t length) { return {Parsed::kDropped, length, {}}; }
Parsed incomplete() { return {Parsed::kIncomplete, 0, {}}; }

KeyEvent key(Key k, char32_t ch = 0, Modifiers modifiers = {}) {
  return KeyEvent{k, ch, modifiers, KeyKind::Press};
}

// Numbers of a CSI parameter string: fields split by ';', sub-fields by ':'.
using Fields = std::vector<std::vector<unsigned>>;

// "1;5:3" gives {{1}, {5, 3}}. A number left out counts as 0, so ";5" gives {{0}, {5}}.
std::optional<Fields> parse_fields(std::string_view params) {
  Fields fields(1, std::vector<unsigned>(1, 0));
  bool digits = false;
  for (const char c : params) {
    if (c >= '0' && c <= '9') {
      unsigned& value = fields.back().back();
      // Digits past this size are ignored, which keeps the value below 100,000,000 and clear of
      // overflow.
      if (value < 10'000'000) value = value * 10 + static_cast<unsigned>(c - '0');
      digits = true;
    } else if (c == ';') {
      fields.emplace_back(1, 0);
    } else if (c == ':') {
      fields.back().push_back(0);
    } else {
      return std::nullopt;  // private markers such as '?' belong to replies we never ask for
    }
  }
  if (!digits && params.empty()) fields.clear();
  return fields;
}

// A missing field and a zero one both give `fallback`, as a number left out is stored as 0.
unsigned field(const Fields& fields, std::size_t i, std::size_t sub, unsigned fallback) {
  if (i >= fields.size() || sub >= fields[i].size() || fields[i][sub] == 0) return fallback;
  return fields[i][sub];
}

// The modifier field of a key sequence: 1 + (shift 1, alt 2, ctrl 4), then the event kind.
void apply_modifiers(KeyEvent& e, const Fields& fields) {
  // The fallback of 1 keeps the subtraction from wrapping. "ESC[1;6A" has 6 - 1 = 5, which is
  // shift and ctrl.
  const unsigned bits = field(fields, 1, 0, 1) - 1;
  e.modifiers = Modifiers{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
  switch (field(fields, 1, 1, 1)) {
    case 2:
      e.kind = KeyKind::Repeat;
      break;
    case 3:
      e.kind = KeyKind::Release;
      break;
    default:
      e.kind = KeyKind::Press;
      break;
  }
}

std::optional<Key> letter_key(char c) {
  switch (c) {
    case 'A':
      return Key::Up;
    case 'B':
      return Key::Down;
    case 'C':
      return Key::Right;
    case 'D':
      return Key::Left;
    case 'H':
      return Key::Home;
    case 'F':
      return Key::End;
    default:
      return std::nullopt;
  }
}

std::optional<Key> tilde_key(unsigned code) {
  switch (code) {
    case 1:
    case 7:
      return Key::Home;
    case 4:
    case 8:
      return Key::End;
    case 2:
      return Key::Insert;
    case 3:
      return Key::Delete;
    case 5:
      return Key::PageUp;
    case 6:
      return Key::PageDown;
    default:
      return std::nullopt;
  }
}

// A key reported by its code point (the extended keyboard protocol's "CSI code u").
std::optional<KeyEvent> code_key(unsigned code) {
  // These codes go first because the range check below refuses most of them as controls.
  switch (code) {
    case 13:
      return key(Key::Enter);
    case 9:
      return key(Key::Tab);
    case 27:
      return key(Key::Esc);
    case 127:
    case 8:
      return key(Key::Backspace);
    default:
      break;
  }
  // Refuses controls, surrogates and values beyond Unicode, so a Char event made here holds a
  // valid code point.
  if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  return key(Key::Char, code);
}

Parsed parse_csi(std::string_view s) {
  std::size_t i = 2;
  while (true) {
    // Running out of bytes normally means the rest is still to come. Past the limit the bytes so
    // far are dropped, and what follows is read as fresh input.
    if (i >= s.size()) return i > kMaxCsiLength ? dropped(i) : incomplete();
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x40 && c <= 0x7E) break;
    // The offending byte is not counted, so it is parsed anew: in "ESC[1" followed by "ESC[A",
    // three bytes are dropped and Up is still found.
    if (c < 0x20 || c > 0x3F || i > kMaxCsiLength) return dropped(i);
    ++i;
  }
  const char final_byte = s[i];
  const std::size_t length = i + 1;
  const std::optional<Fields> fields = parse_fields(s.substr(2, i - 2));
  // The final byte goes too, or it would be taken for a typed letter.
  if (!fields) return dropped(length);
  // Two fields are required, as in "ESC[12;40R"; any other count falls through and is dropped.
  if (final_byte == 'R' && fields->size() == 2) {
    return event(length, CursorReport{field(*fields, 0, 0, 1), field(*fields, 1, 0, 1)});
  }
  std::optional<KeyEvent> e;
  if (const std::optional<Key> k = letter_key(final_byte)) {
    e = key(*k);
  } else if (final_byte == '~') {
    if (const std::optional<Key> k = tilde_key(field(*fields, 0, 0, 0))) e = key(*k);
  } else if (final_byte == 'u') {
    e = code_key(field(*fields, 0, 0, 0));
  }
  if (!e) return dropped(length);
  // Applies to all three forms: "ESC[3;5~" is Delete with ctrl.
  apply_modifiers(*e, *fields);
  return event(length, *e);
}

// Shares its letters with CSI, but has no parameters and so no modifiers.
Parsed parse_ss3(std::string_view s) {
  if (s.size() < 3) return incomplete();
  if (const std::optional<Key> k = letter_key(s[2])) return event(3, key(*k));
  return dropped(3);
}

Parsed parse_plain(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == '\r' || b == '\n') return event(1, key(Key::Enter));
  if (b == '\t') return event(1, key(Key::Tab));
  if (b == 0x7F || b == 0x08) return event(1, key(Key::Backspace));
  if (b == 0x00) return event(1, key(Key::Char, ' ', Modifiers{false, false, true}));
  // Bytes 1 to 26 are Ctrl with a letter: 3 gives 'a' + 3 - 1 = 'c'.
  if (b <= 0x1A) return event(1, key(Key::Char, U'a' + b - 1, Modifiers{false, false, true}));
  if (b < 0x20) return dropped(1);
  if (b < 0x80) return event(1, key(Key::Char, b));
  const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  // Waits only while the bytes present could still become a character: E2 82 waits for a third
  // byte, but E2 41 goes on to the decoder at once.
  if (s.size() < length) {
    bool continuation = true;
    for (std::size_t i = 1; i < s.size(); ++i) {
      continuation = continuation && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
    }
    if (continuation && length > 1) return incomplete();
  }
  std::size_t pos = 0;
  const char32_t c = decode_utf8(s, pos);
  if (pos == 1) return dropped(1);  // not a valid sequence
  if (char_width(c) == 0) return dropped(pos);
  return event(pos, key(Key::Char, c));
}

Parsed parse_one(std::string_view s) {
  if (s[0] != kEsc) return parse_plain(s);
  if (s.size() == 1) return incomplete();
  if (s[1] == '[') return parse_csi(s);
  if (s[1] == 'O') return parse_ss3(s);
  // Only the first ESC is taken; the second may begin a sequence of its own.
  if (s[1] == kEsc) return event(1, key(Key::Esc));
  // ESC then a key: that key with Alt, as terminals send Alt+key.
  Parsed inner = parse_plain(s.substr(1));
  // Counts the ESC itself, so Alt+x takes 2 bytes. An incomplete inner character stays incomplete,
  // and feed keeps the ESC along with it.
  inner.length += 1;
  if (inner.status == Parsed::kEvent) {
    if (KeyEvent* e = std::get_if<KeyEvent>(&inner.event)) e->modifiers.alt = true;
  }
  return inner;
}

}  // namespace

// Sequences may be split anywhere: "ESC[" yields nothing, and "A" in the next call completes Up.
std::vector<InputEvent> KeyParser::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<InputEvent> events;
  std::size_t start = 0;
  while (start < pending_.size()) {
    const Parsed parsed = parse_one(std::string_view(pending_).substr(start));
    if (parsed.status == Parsed::kIncomplete) break;
    if (parsed.status == Parsed::kEvent) events.push_back(parsed.event);
    start += parsed.length;
  }
  // Erased once after the loop, so `start` stays a valid offset throughout and only an incomplete
  // tail remains.
  pending_.erase(0, start);
  return events;
}

// For when no more bytes are expected: a lone ESC becomes the Esc key, while any other unfinished
// sequence, such as "ESC[", is discarded.
std::vector<InputEvent> KeyParser::flush() {
  std::vector<InputEvent> events;
  if (pending_.size() == 1 && pending_[0] == kEsc) events.push_back(key(Key::Esc));
  pending_.clear();
  return events;
}

}  // namespace zarvel
