/*
 * Forks zarvel onto one end of a pseudo-terminal and plays the terminal window at the other end.
 * The constructor starts the child; what it writes comes back through pump, which adds it to
 * output_, feeds it to screen_ and types back the replies the screen makes. run_for, run_until and
 * wait are loops around pump, so after construction the screen changes only while a test is inside
 * one of them. status_ stays negative until wait has reaped the child, and the destructor goes by
 * that.
 */
#include "support/terminal_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/run_binary.h"

namespace zarvel::testing {

TerminalProgram::TerminalProgram(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env, std::size_t columns,
                                 std::size_t rows, std::string_view screen_text)
    : screen_(columns, rows) {
  screen_.feed(screen_text);
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  if (openpty(&controller_, &terminal_, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed";
    return;
  }
  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork failed";
    return;
  }
  if (pid_ == 0) {
    setsid();
    // TIOCSCTTY needs a session leader that has no controlling terminal yet, so setsid must come
    // first.
    ioctl(terminal_, TIOCSCTTY, 0);
    dup2(terminal_, 0);
    dup2(terminal_, 1);
    dup2(terminal_, 2);
    close(controller_);
    close(terminal_);
    exec_zarvel(args, env);
  }
}

TerminalProgram::~TerminalProgram() {
  // Once wait has stored a status, the process is reaped and its number may belong to another one,
  // so it must not be signalled.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (terminal_ >= 0) close(terminal_);
  if (controller_ >= 0) close(controller_);
}

termios TerminalProgram::settings() const {
  termios t{};
  tcgetattr(terminal_, &t);
  return t;
}

void TerminalProgram::type(std::string_view keys) {
  if (write(controller_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    ADD_FAILURE() << "typing failed";
  }
}

void TerminalProgram::send_signal(int signal_number) { kill(pid_, signal_number); }

bool TerminalProgram::pump(std::chrono::milliseconds wait) {
  pollfd pfd{controller_, POLLIN, 0};
  if (poll(&pfd, 1, static_cast<int>(wait.count())) <= 0) return false;
  char bytes[8192];
  const ssize_t n = read(controller_, bytes, sizeof bytes);
  if (n <= 0) return false;
  const std::string_view chunk(bytes, static_cast<std::size_t>(n));
  output_.append(chunk);
  screen_.feed(chunk);
  const std::string replies = screen_.take_replies();
  if (!replies.empty()) type(replies);
  return true;
}

void TerminalProgram::run_for(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) pump(std::chrono::milliseconds(10));
}

bool TerminalProgram::run_until(const std::function<bool(const ScreenModel&)>& condition,
                                std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition(screen_)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    pump(std::chrono::milliseconds(10));
  }
  return true;
}

int TerminalProgram::wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (status_ < 0) {
    int wait_status = 0;
    if (waitpid(pid_, &wait_status, WNOHANG) == pid_) {
      // A program ended by SIGTERM, signal 15, gives 128 + 15 = 143.
      status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    pump(std::chrono::milliseconds(10));
  }
  // The child is gone, but its last output may still be in the pseudo-terminal. terminal_ stays
  // open in this process, so reading meets no hang-up and the loop ends at the first 20 ms of
  // silence.
  while (pump(std::chrono::milliseconds(20))) {
  }
  return status_;
}

bool screen_contains(const ScreenModel& screen, std::string_view text) {
  for (const std::string& line : screen.scrollback()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return row_containing(screen, text) >= 0;
}

int row_containing(const ScreenModel& screen, std::string_view text) {
  for (std::size_t y = 0; y < screen.rows(); ++y) {
    if (screen.row(y).find(text) != std::string::npos) return static_cast<int>(y);
  }
  return -1;
}

}  // namespace zarvel::testing
