// The terminal the program runs in: raw input mode, size, buffered output and key input,
// over plain file descriptors (standard input and output by default). One thread.
#ifndef ZARVEL_TERMINAL_TERMINAL_H_
#define ZARVEL_TERMINAL_TERMINAL_H_

#include <signal.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "terminal/keys.h"
#include "text/failure.h"

namespace zarvel {

template <typename T>
using TerminalResult = Result<T>;

struct TerminalSize {
  std::size_t columns = 0;
  std::size_t rows = 0;

  bool operator==(const TerminalSize&) const = default;
};

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";

class Terminal {
 public:
  explicit Terminal(int input_fd = 0, int output_fd = 1);
  // Switches raw mode off if it is still on; errors are ignored here.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // No line editing, no echo, no signals from keys (Ctrl+C arrives as a key), no output
  // processing. The settings found are kept, and put back exactly by `disable_raw_mode`,
  // by the destructor, and by the handlers of `TerminalSignalGuard`.
  TerminalResult<void> enable_raw_mode();
  TerminalResult<void> disable_raw_mode();
  bool raw_mode() const { return saved_.has_value(); }

  // The window size of the output (or else the input); 80×24 when it reports zero.
  TerminalResult<TerminalSize> size() const;

  // Appends to the output buffer; nothing is sent before `flush`.
  void write(std::string_view bytes) { output_.append(bytes); }
  // Sends the output buffer; on an error the unsent rest is dropped.
  TerminalResult<void> flush();

  // Waits up to `timeout` for a key. nullopt when none came.
  TerminalResult<std::optional<KeyEvent>> next_key(std::chrono::milliseconds timeout);
  // Asks the terminal where the cursor is (0-based row and column); nullopt when it does
  // not answer within `timeout`. Keys that arrive meanwhile are kept for `next_key`.
  TerminalResult<std::optional<CursorReport>> cursor_position(std::chrono::milliseconds timeout);

  int output_fd() const { return output_fd_; }

 private:
  // Reads what arrives within `timeout` into the parser; false when nothing came.
  TerminalResult<bool> read_input(std::chrono::milliseconds timeout);
  void take(const std::vector<InputEvent>& events);

  int input_fd_;
  int output_fd_;
  std::optional<termios> saved_;
  std::string output_;
  KeyParser parser_;
  std::deque<KeyEvent> keys_;
  std::deque<CursorReport> reports_;
};

// While alive, SIGTERM, SIGHUP, SIGINT and SIGQUIT first put back the terminal settings
// that the last `enable_raw_mode` found (if raw mode is on) and show the cursor, then end
// the program as the signal would have. The previous handlers come back when it goes.
class TerminalSignalGuard {
 public:
  TerminalSignalGuard();
  ~TerminalSignalGuard();
  TerminalSignalGuard(const TerminalSignalGuard&) = delete;
  TerminalSignalGuard& operator=(const TerminalSignalGuard&) = delete;

 private:
  std::array<struct sigaction, 4> previous_;
};

}  // namespace zarvel

#endif  // ZARVEL_TERMINAL_TERMINAL_H_
