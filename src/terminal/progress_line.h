// A status line on a terminal, redrawn in place while a long job runs and erased when it
// ends, so that it never mixes with the lines printed around it.
#ifndef ZARVEL_TERMINAL_PROGRESS_LINE_H_
#define ZARVEL_TERMINAL_PROGRESS_LINE_H_

#include <string>
#include <string_view>

#include "terminal/terminal.h"

namespace zarvel {

// `text` as it may be shown on one line of `columns` columns: control characters as their
// pictures (a file name may hold any byte), cut to fit.
std::string fit_line(std::string_view text, std::size_t columns);

// Erases the progress line on screen, if one is. Async-signal-safe: for the handler of a
// signal that ends the program (Ctrl+C), so the shell's prompt does not follow a stale line.
void erase_shown_progress_line() noexcept;

class ProgressLine {
 public:
  // Draws on `fd`, which should be a terminal.
  explicit ProgressLine(int fd) : terminal_(fd, fd) {}
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Replaces the line with `text`. Write errors are ignored: the progress is a courtesy.
  void show(std::string_view text);
  // Erases the line; the cursor is left at its start.
  void clear();

 private:
  Terminal terminal_;
  bool shown_ = false;
};

}  // namespace zarvel

#endif  // ZARVEL_TERMINAL_PROGRESS_LINE_H_
