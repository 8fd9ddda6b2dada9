// Key events and the parser that turns the bytes a terminal sends into them.
#ifndef ZARVEL_TERMINAL_KEYS_H_
#define ZARVEL_TERMINAL_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zarvel {

enum class Key {
  Char,  // a character, in KeyEvent::ch
  Enter,
  Tab,
  Backspace,
  Esc,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Insert,
  Delete,
  PageUp,
  PageDown,
};

// Terminals that only send characters report every key as a press; a terminal with an
// extended keyboard protocol also reports repeats and releases.
enum class KeyKind { Press, Repeat, Release };

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;

  bool operator==(const Modifiers&) const = default;
};

struct KeyEvent {
  Key key = Key::Char;
  char32_t ch = 0;  // for Key::Char: the character, lower case for Ctrl+letter
  Modifiers modifiers;
  KeyKind kind = KeyKind::Press;

  bool operator==(const KeyEvent&) const = default;
};

// The terminal's answer to a cursor position query, 1-based as sent.
struct CursorReport {
  std::size_t row = 0;
  std::size_t column = 0;

  bool operator==(const CursorReport&) const = default;
};

using InputEvent = std::variant<KeyEvent, CursorReport>;

// Parses input bytes as they arrive; a sequence cut between two reads is kept until the
// rest comes. Sequences it does not know are dropped whole.
class KeyParser {
 public:
  // Parses `bytes` after what is pending; returns the events they complete.
  std::vector<InputEvent> feed(std::string_view bytes);
  // No more bytes came: a pending lone ESC is the Esc key; any other cut sequence is
  // dropped.
  std::vector<InputEvent> flush();
  bool pending() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

}  // namespace zarvel

#endif  // ZARVEL_TERMINAL_KEYS_H_
