// A command's time in raw mode, from the first frame of its view to the last.
#ifndef ZARVEL_TERMINAL_TERMINAL_SESSION_H_
#define ZARVEL_TERMINAL_TERMINAL_SESSION_H_

#include "terminal/inline_view.h"
#include "terminal/terminal.h"

namespace zarvel {

// The terminal as the command found it comes back on every way out: `finish` on the
// normal one, the destructor (errors ignored) on an error or an exception.
class TerminalSession {
 public:
  explicit TerminalSession(Terminal& terminal) : terminal_(terminal) {}
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() {
    if (active_) (void)finish();
  }

  // The view whose last frame the closing line breaks go under.
  void attach(InlineView& view) { view_ = &view; }

  // Raw mode on, the cursor hidden.
  TerminalResult<void> start();
  // Raw mode off, the cursor shown, two empty lines below the view; the first error.
  TerminalResult<void> finish();

 private:
  Terminal& terminal_;
  InlineView* view_ = nullptr;
  bool active_ = false;
};

}  // namespace zarvel

#endif  // ZARVEL_TERMINAL_TERMINAL_SESSION_H_
