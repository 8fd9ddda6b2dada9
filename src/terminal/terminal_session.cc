#include "terminal/terminal_session.h"

namespace zarvel {

TerminalResult<void> TerminalSession::start() {
  active_ = true;
  if (TerminalResult<void> raw = terminal_.enable_raw_mode(); !raw) return raw;
  terminal_.write(kHideCursor);
  return terminal_.flush();
}

TerminalResult<void> TerminalSession::finish() {
  active_ = false;
  TerminalResult<void> result = terminal_.disable_raw_mode();
  terminal_.write(kShowCursor);
  if (TerminalResult<void> shown = terminal_.flush(); result && !shown) result = shown;
  // The cursor waits on the view's last row: the line breaks start from the row under it.
  if (view_) view_->move_below();
  terminal_.write("\n\n");
  if (TerminalResult<void> ended = terminal_.flush(); result && !ended) result = ended;
  return result;
}

}  // namespace zarvel
