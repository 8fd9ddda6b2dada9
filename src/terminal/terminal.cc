/*
 * Drives a terminal over two descriptors: raw mode through termios, output collected in a string
 * until flush, and input that goes from poll and read through the parser into two queues. Both
 * next_key and cursor_position pull bytes through read_input and take, so whichever one waits also
 * stores what the other wants. The settings found before raw mode are held twice, in the object
 * for a normal exit and in globals for the signal handler, which has no object to ask.
 */
#include "terminal/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include <fmt/format.h>

namespace zarvel {
namespace {

// Bounds on input kept but not yet taken: a flood of bytes cannot grow memory.
constexpr std::size_t kMaxQueuedKeys = 256;
constexpr std::size_t kMaxQueuedReports = 4;

Failure errno_error(std::string_view what) {
  return Failure{fmt::format("{}: {}", what, std::strerror(errno))};
}

// What the signal handlers put back. Written before `g_armed` is set, read only after.
termios g_restore_termios{};
int g_restore_fd = 0;
int g_cursor_fd = 1;
volatile sig_atomic_t g_armed = 0;

// TerminalSignalGuard walks this list and its previous_ array with the same index, so both must
// have the same length.
constexpr int kGuardedSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Attributes and cursor visibility are reset even when raw mode is off; only the settings depend
// on g_armed.
extern "C" void restore_terminal_and_reraise(int signal_number) {
  if (g_armed) tcsetattr(g_restore_fd, TCSANOW, &g_restore_termios);
  static constexpr char kRestore[] = "\x1b[0m\x1b[?25h\r\n";
  [[maybe_unused]] const ssize_t ignored = ::write(g_cursor_fd, kRestore, sizeof kRestore - 1);
  // The handler was installed to reset itself, so this ends the program as the signal would.
  raise(signal_number);
}

}  // namespace

Terminal::Terminal(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {}

Terminal::~Terminal() {
  if (saved_) (void)disable_raw_mode();
}

TerminalResult<void> Terminal::enable_raw_mode() {
  if (saved_) return {};
  termios original{};
  if (tcgetattr(input_fd_, &original) != 0)
    return tl::unexpected(errno_error("Failed to read terminal settings"));
  termios raw = original;
  cfmakeraw(&raw);
  // Disarmed while the globals change, so a signal in between cannot make the handler apply
  // half-copied settings.
  g_armed = 0;
  g_restore_termios = original;
  g_restore_fd = input_fd_;
  g_cursor_fd = output_fd_;
  if (tcsetattr(input_fd_, TCSANOW, &raw) != 0)
    return tl::unexpected(errno_error("Failed to enable raw mode"));
  saved_ = original;
  g_armed = 1;
  return {};
}

TerminalResult<void> Terminal::disable_raw_mode() {
  if (!saved_) return {};
  g_armed = 0;
  const termios original = *saved_;
  // Cleared before the call that can fail: after a failure raw_mode() is already false and the
  // destructor does not try again.
  saved_.reset();
  if (tcsetattr(input_fd_, TCSANOW, &original) != 0)
    return tl::unexpected(errno_error("Failed to disable raw mode"));
  return {};
}

TerminalResult<TerminalSize> Terminal::size() const {
  winsize ws{};
  // The input is asked only when the output has no window size, as when output goes to a file.
  if (ioctl(output_fd_, TIOCGWINSZ, &ws) != 0 && ioctl(input_fd_, TIOCGWINSZ, &ws) != 0) {
    return tl::unexpected(errno_error("Failed to read the terminal size"));
  }
  // Each dimension falls back by itself: 0 columns and 50 rows give 80×50.
  return TerminalSize{ws.ws_col != 0 ? ws.ws_col : 80u, ws.ws_row != 0 ? ws.ws_row : 24u};
}

TerminalResult<void> Terminal::flush() {
  std::size_t sent = 0;
  while (sent < output_.size()) {
    // A write may take only part: if 600 of 1000 bytes go out, the next round sends 400 from
    // offset 600.
    const ssize_t n = ::write(output_fd_, output_.data() + sent, output_.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A non-blocking output is full. Wait up to 100 ms for room, then try again whatever poll
    // said; the number of tries has no limit.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{output_fd_, POLLOUT, 0};
      poll(&pfd, 1, 100);
      continue;
    }
    const Failure error = errno_error("Failed to write to the terminal");
    output_.clear();
    return tl::unexpected(error);
  }
  output_.clear();
  return {};
}

void Terminal::take(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (const KeyEvent* key = std::get_if<KeyEvent>(&event)) {
      // When the queue is full the new key is dropped and the older ones stay, in order.
      if (keys_.size() < kMaxQueuedKeys) keys_.push_back(*key);
    } else if (reports_.size() < kMaxQueuedReports) {
      reports_.push_back(std::get<CursorReport>(event));
    }
  }
}

TerminalResult<bool> Terminal::read_input(std::chrono::milliseconds timeout) {
  pollfd pfd{input_fd_, POLLIN, 0};
  // A negative timeout becomes 0, because poll would take it as a wait without end.
  const int ready = poll(&pfd, 1, static_cast<int>(std::max<std::int64_t>(timeout.count(), 0)));
  if (ready < 0) {
    if (errno == EINTR) return false;  // a signal such as a window resize
    return tl::unexpected(errno_error("Failed to wait for terminal input"));
  }
  if (ready == 0) return false;
  if ((pfd.revents & POLLNVAL) != 0)
    return tl::unexpected(Failure{"The terminal input is not open"});
  char bytes[1024];
  const ssize_t n = ::read(input_fd_, bytes, sizeof bytes);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return false;
    return tl::unexpected(errno_error("Failed to read terminal input"));
  }
  // A read of zero bytes means end of input. It is an error rather than false, so a caller that
  // loops on false does not spin.
  if (n == 0) return tl::unexpected(Failure{"The terminal input has closed"});
  take(parser_.feed(std::string_view(bytes, static_cast<std::size_t>(n))));
  return true;
}

TerminalResult<std::optional<KeyEvent>> Terminal::next_key(std::chrono::milliseconds timeout) {
  // Queued keys are returned without waiting. Otherwise there is one read at most, so a cursor
  // report or a cut sequence can end the call with nullopt before the timeout.
  if (keys_.empty()) {
    const TerminalResult<bool> got = read_input(timeout);
    if (!got) return tl::unexpected(got.error());
    // Nothing followed an ESC within the wait: it was the Esc key, not a sequence.
    if (!*got && parser_.pending()) take(parser_.flush());
  }
  if (keys_.empty()) return std::nullopt;
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

TerminalResult<std::optional<CursorReport>> Terminal::cursor_position(
    std::chrono::milliseconds timeout) {
  // A late answer to an earlier query must not be taken for this one.
  reports_.clear();
  write("\x1b[6n");
  if (TerminalResult<void> sent = flush(); !sent) return tl::unexpected(sent.error());
  // The deadline is fixed once, since read_input also returns early for keys and partial
  // sequences: with 200 ms, a key after 50 ms leaves 150 ms for the answer.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (reports_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    const TerminalResult<bool> got = read_input(left);
    if (!got) return tl::unexpected(got.error());
  }
  const CursorReport report = reports_.front();
  reports_.clear();
  // From the 1-based report to 0-based: row 5, column 1 becomes 4, 0.
  return CursorReport{report.row - 1, report.column - 1};
}

TerminalSignalGuard::TerminalSignalGuard() {
  struct sigaction action {};
  action.sa_handler = restore_terminal_and_reraise;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action on entry and SA_NODEFER leaves the signal unblocked,
  // so the raise in the handler takes effect at once.
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < previous_.size(); ++i) {
    sigaction(kGuardedSignals[i], &action, &previous_[i]);
    // A signal the program was told to ignore stays ignored.
    if (previous_[i].sa_handler == SIG_IGN) sigaction(kGuardedSignals[i], &previous_[i], nullptr);
  }
}

TerminalSignalGuard::~TerminalSignalGuard() {
  for (std::size_t i = 0; i < previous_.size(); ++i) {
    sigaction(kGuardedSignals[i], &previous_[i], nullptr);
  }
}

}  // namespace zarvel
