// Runs the built zarvel binary in a pseudo-terminal as a user at a terminal window would:
// a ScreenModel shows what it draws and answers its cursor position queries, and the
// test types keys.
#ifndef ZARVEL_TESTS_SUPPORT_TERMINAL_PROGRAM_H_
#define ZARVEL_TESTS_SUPPORT_TERMINAL_PROGRAM_H_

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/screen_model.h"

namespace zarvel::testing {

class TerminalProgram {
 public:
  // Starts `zarvel args...` with `env` entries ("NAME=value") added, on a terminal of the
  // given size that already shows `screen_text` (lines separated by "\r\n").
  TerminalProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  std::size_t columns, std::size_t rows, std::string_view screen_text = "");
  // Kills the program if it still runs.
  ~TerminalProgram();
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;

  const ScreenModel& screen() const { return screen_; }
  // The terminal's settings, as the program left them or sees them now.
  termios settings() const;
  // Everything the program wrote so far.
  const std::string& output() const { return output_; }

  void type(std::string_view keys);
  void send_signal(int signal_number);
  // Shows what the program writes during `duration`.
  void run_for(std::chrono::milliseconds duration);
  // Shows what the program writes until `condition` holds for the screen (true) or the
  // timeout passes (false).
  bool run_until(const std::function<bool(const ScreenModel&)>& condition,
                 std::chrono::milliseconds timeout);
  // Shows what the program writes until it ends: its exit status, 128 + the signal that
  // ended it, or -1 when it still runs after the timeout.
  int wait(std::chrono::milliseconds timeout);

 private:
  // Reads what has arrived within `wait` into the screen; false when nothing came.
  bool pump(std::chrono::milliseconds wait);

  int controller_ = -1;
  int terminal_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  ScreenModel screen_;
  std::string output_;
};

// Whether some row of the screen, or of its scroll-back, contains `text`.
bool screen_contains(const ScreenModel& screen, std::string_view text);
// The screen row that contains `text`, or -1.
int row_containing(const ScreenModel& screen, std::string_view text);

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_SUPPORT_TERMINAL_PROGRAM_H_
