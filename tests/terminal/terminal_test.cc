/*
 * Checks on a pseudo terminal that raw mode and its undoing reach the device, that failures come
 * back as values, and that size, keys and cursor reports are read correctly. Timed reads have two
 * layers: the outer result tells whether the call worked, the inner one whether anything arrived
 * in time. Signals are raised in a forked child, since they end the process, and the parent then
 * inspects the terminal both share.
 */
#include "terminal/terminal.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/pseudo_terminal.h"

namespace zarvel {
namespace {

using std::chrono::milliseconds;
using testing::expect_same_settings;
using testing::PseudoTerminal;

// Asks the device itself and not the Terminal object, so the tests see the settings really in
// force.
termios settings(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return t;
}

TEST(Terminal, RawModeIsSwitchedOffToExactlyTheSettingsFound) {
  PseudoTerminal pty(80, 24);
  // Settings a user may have chosen, which must come back as they were.
  termios custom = settings(pty.terminal_fd());
  custom.c_cc[VERASE] = 0x08;
  custom.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  ASSERT_EQ(tcsetattr(pty.terminal_fd(), TCSANOW, &custom), 0);
  // Read back after setting, because tcsetattr reports success even if it could make only some of
  // the changes.
  const termios before = settings(pty.terminal_fd());

  Terminal terminal(pty.terminal_fd(), pty.terminal_fd());
  ASSERT_TRUE(terminal.enable_raw_mode());
  EXPECT_TRUE(terminal.raw_mode());
  const termios raw = settings(pty.terminal_fd());
  // With these off, input arrives without waiting for a line end, is not echoed, and Ctrl-C comes
  // as a byte instead of a signal.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // Without output processing a newline no longer returns the cursor to column 0.
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);

  ASSERT_TRUE(terminal.disable_raw_mode());
  EXPECT_FALSE(terminal.raw_mode());
  expect_same_settings(settings(pty.terminal_fd()), before);

  {
    // Never switched off by hand: the destructor alone has to restore the settings.
    Terminal dropped(pty.terminal_fd(), pty.terminal_fd());
    ASSERT_TRUE(dropped.enable_raw_mode());
  }
  expect_same_settings(settings(pty.terminal_fd()), before);
}

TEST(Terminal, ErrorsAreValues) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // A pipe has open descriptors but no terminal settings or window size, so both requests fail.
  Terminal not_a_terminal(pipe_fds[0], pipe_fds[1]);
  const TerminalResult<void> raw = not_a_terminal.enable_raw_mode();
  ASSERT_FALSE(raw);
  EXPECT_NE(raw.error().message.find("Failed to read terminal settings"), std::string::npos);
  EXPECT_FALSE(not_a_terminal.size());
  close(pipe_fds[0]);
  close(pipe_fds[1]);

  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  // The numbers now name closed descriptors. Opening anything in between could reuse them and make
  // the calls succeed.
  Terminal closed(pipe_fds[0], pipe_fds[1]);
  closed.write("x");
  EXPECT_FALSE(closed.flush());
  EXPECT_FALSE(closed.next_key(milliseconds(1)));
}

TEST(Terminal, SizeOfTheWindow) {
  PseudoTerminal pty(132, 40);
  Terminal terminal(pty.terminal_fd(), pty.terminal_fd());
  EXPECT_EQ(terminal.size(), (TerminalSize{132, 40}));
  pty.resize(100, 30);
  EXPECT_EQ(terminal.size(), (TerminalSize{100, 30}));
  pty.resize(0, 0);  // a terminal that does not say
  EXPECT_EQ(terminal.size(), (TerminalSize{80, 24}));
}

TEST(Terminal, KeysWithATimeout) {
  PseudoTerminal pty(80, 24);
  Terminal terminal(pty.terminal_fd(), pty.terminal_fd());
  ASSERT_TRUE(terminal.enable_raw_mode());

  const auto started = std::chrono::steady_clock::now();
  const auto none = terminal.next_key(milliseconds(20));
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // The bound lies a little below the 20 ms asked for, so rounding in the wait does not fail the
  // test.
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(15));

  // Three keys arrive in one go, while next_key() returns one at a time and must keep the others
  // for later calls.
  pty.type(" q\x1b[D");
  std::vector<KeyEvent> keys;
  for (int i = 0; i < 3; ++i) {
    const auto key = terminal.next_key(milliseconds(200));
    ASSERT_TRUE(key);
    ASSERT_TRUE(*key);
    keys.push_back(**key);
  }
  EXPECT_EQ(keys[0].ch, U' ');
  EXPECT_EQ(keys[1].ch, U'q');
  EXPECT_EQ(keys[2].key, Key::Left);

  // An ESC with nothing after it is the Esc key once the wait passes.
  pty.type("\x1b");
  // The byte is read here, but no key is reported, as a sequence might still follow. The next call
  // times out without more input and settles it.
  const auto first = terminal.next_key(milliseconds(200));
  ASSERT_TRUE(first);
  EXPECT_FALSE(*first);
  const auto esc = terminal.next_key(milliseconds(20));
  ASSERT_TRUE(esc);
  ASSERT_TRUE(*esc);
  EXPECT_EQ((*esc)->key, Key::Esc);
}

TEST(Terminal, CursorPositionQueryKeepsKeysTypedMeanwhile) {
  PseudoTerminal pty(80, 24);
  Terminal terminal(pty.terminal_fd(), pty.terminal_fd());
  ASSERT_TRUE(terminal.enable_raw_mode());

  pty.type("q\x1b[17;5R");
  const auto position = terminal.cursor_position(milliseconds(500));
  ASSERT_TRUE(position);
  ASSERT_TRUE(*position);
  // The reply counts from 1 and the result from 0, so 17;5 becomes {16, 4}.
  EXPECT_EQ(**position, (CursorReport{16, 4}));
  EXPECT_EQ(pty.output(), "\x1b[6n");
  // This key was read during the search for the reply, so it can only come from what the terminal
  // object kept.
  const auto key = terminal.next_key(milliseconds(1));
  ASSERT_TRUE(key && *key);
  EXPECT_EQ((*key)->ch, U'q');

  const auto silent = terminal.cursor_position(milliseconds(30));
  ASSERT_TRUE(silent);
  EXPECT_FALSE(*silent);
}

// A child process in raw mode is ended by `signal_number`; the terminal comes back.
void expect_signal_restores_terminal(int signal_number) {
  PseudoTerminal pty(80, 24);
  const termios before = settings(pty.terminal_fd());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGQUIT dumps core by default; a limit of zero prevents the file.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    Terminal terminal(pty.terminal_fd(), pty.terminal_fd());
    // Set up before raw mode is switched on, so the child is never in raw mode without it.
    const TerminalSignalGuard guard;
    // _exit skips the exit handlers and buffered output inherited from the test process. The
    // distinct codes tell which step failed.
    if (!terminal.enable_raw_mode()) _exit(3);
    terminal.write(kHideCursor);
    if (!terminal.flush()) _exit(4);
    raise(signal_number);
    _exit(5);  // not reached: the signal ends the process
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // True only if the signal itself ended the child. Restoring the terminal and then exiting
  // normally would not pass.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), signal_number);
  expect_same_settings(settings(pty.terminal_fd()), before);
  const std::string output = pty.output();
  const std::size_t hidden = output.find(kHideCursor);
  ASSERT_NE(hidden, std::string::npos);
  // The search starts at the hide sequence, because only a show sequence after it brings the
  // cursor back.
  EXPECT_NE(output.find(kShowCursor, hidden), std::string::npos);
}

TEST(TerminalSignalGuard, TerminationSignalsRestoreTheTerminalThenEndTheProgram) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    expect_signal_restores_terminal(signal_number);
  }
}

}  // namespace
}  // namespace zarvel
