// A pseudo-terminal pair for tests: the code under test uses the terminal side, the test
// plays the user and the screen on the other side.
#ifndef ZARVEL_TESTS_SUPPORT_PSEUDO_TERMINAL_H_
#define ZARVEL_TESTS_SUPPORT_PSEUDO_TERMINAL_H_

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace zarvel::testing {

class PseudoTerminal {
 public:
  // Fails the current test (and leaves both descriptors at -1) when none can be opened.
  PseudoTerminal(std::size_t columns, std::size_t rows);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The side a program uses as its terminal.
  int terminal_fd() const { return terminal_; }
  void resize(std::size_t columns, std::size_t rows);
  // Sends bytes as typed by the user (or as the terminal's own replies).
  void type(std::string_view bytes);
  // Everything the program wrote that has arrived within `wait`.
  std::string output(std::chrono::milliseconds wait = std::chrono::milliseconds(50));

 private:
  int controller_ = -1;
  int terminal_ = -1;
};

// Fails the current test where two terminal settings differ (flags and control characters).
void expect_same_settings(const termios& a, const termios& b);

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_SUPPORT_PSEUDO_TERMINAL_H_
