/*
 * Stands in for a user at a terminal: input is typed, the window resized and output collected
 * through the controller side of a pseudo-terminal pair. Both descriptors belong to the object
 * from construction until the destructor closes them.
 */
#include "support/pseudo_terminal.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zarvel::testing {

PseudoTerminal::PseudoTerminal(std::size_t columns, std::size_t rows) {
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  if (openpty(&controller_, &terminal_, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed";
    // Marks both sides as not open, so the destructor closes neither.
    controller_ = terminal_ = -1;
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (terminal_ >= 0) close(terminal_);
  if (controller_ >= 0) close(controller_);
}

void PseudoTerminal::resize(std::size_t columns, std::size_t rows) {
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  // Setting a new size on the controller side also makes the kernel send SIGWINCH to the
  // terminal's foreground process group.
  ioctl(controller_, TIOCSWINSZ, &size);
}

void PseudoTerminal::type(std::string_view bytes) {
  // A write may take only part of the bytes, so the rest is offered again until none are left.
  while (!bytes.empty()) {
    const ssize_t n = write(controller_, bytes.data(), bytes.size());
    if (n <= 0) {
      ADD_FAILURE() << "writing to the pseudo-terminal failed";
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string PseudoTerminal::output(std::chrono::milliseconds wait) {
  std::string text;
  pollfd pfd{controller_, POLLIN, 0};
  // The full wait applies only to the first bytes; after that, 5 ms of silence ends the
  // collection. With a wait of 200, output that starts at 150 ms is still caught, and no output at
  // all gives an empty string after 200 ms.
  while (poll(&pfd, 1, static_cast<int>(wait.count())) > 0) {
    char bytes[4096];
    const ssize_t n = read(controller_, bytes, sizeof bytes);
    if (n <= 0) break;
    text.append(bytes, static_cast<std::size_t>(n));
    wait = std::chrono::milliseconds(5);  // the rest of a burst follows at once
  }
  return text;
}

void expect_same_settings(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i) EXPECT_EQ(a.c_cc[i], b.c_cc[i]) << "c_cc[" << i << "]";
}

}  // namespace zarvel::testing
