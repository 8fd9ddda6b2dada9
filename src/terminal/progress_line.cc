#include "terminal/progress_line.h"

#include <unistd.h>

#include <atomic>

#include "terminal/char_width.h"
#include "text/display_text.h"
#include "text/utf8.h"

namespace zarvel {
namespace {

constexpr char kErase[] = "\r\x1b[K";

// Where a progress line is on screen, for a signal handler; -1 for none.
std::atomic<int> g_shown_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads it");

}  // namespace

void erase_shown_progress_line() noexcept {
  const int fd = g_shown_fd.exchange(-1);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t ignored = ::write(fd, kErase, sizeof kErase - 1);
}

std::string fit_line(std::string_view text, std::size_t columns) {
  const std::string shown = tape_text(text);
  std::string out;
  std::size_t used = 0;
  for (std::size_t pos = 0; pos < shown.size();) {
    const std::size_t start = pos;
    const auto width = static_cast<std::size_t>(char_width(decode_utf8(shown, pos)));
    if (used + width > columns) break;
    used += width;
    out.append(shown, start, pos - start);
  }
  return out;
}

void ProgressLine::show(std::string_view text) {
  const auto size = terminal_.size();
  // One column short of the width: a character in the last column would wrap the line on
  // some terminals, and the next redraw would start one line too low.
  const std::size_t columns = size && size->columns > 1 ? size->columns - 1 : 79;
  // Marked shown before the first byte goes out: a signal that comes as the write returns
  // still finds the line to erase.
  g_shown_fd.store(terminal_.output_fd());
  terminal_.write("\r");
  terminal_.write(fit_line(text, columns));
  terminal_.write("\x1b[K");
  shown_ = true;
  (void)terminal_.flush();
}

void ProgressLine::clear() {
  if (!shown_) return;
  g_shown_fd.store(-1);
  terminal_.write(kErase);
  shown_ = false;
  (void)terminal_.flush();
}

}  // namespace zarvel
