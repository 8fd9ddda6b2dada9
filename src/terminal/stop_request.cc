/*
 * Saved handlers and stop signals pair up by index, while one process-wide flag carries the news
 * from handler to asked().
 */
#include "terminal/stop_request.h"

namespace zarvel {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A type the handler can write whole, even midway through other code.
volatile sig_atomic_t g_asked = 0;

extern "C" void note_stop(int) { g_asked = 1; }

}  // namespace

StopRequest::StopRequest() {
  g_asked = 0;
  struct sigaction action {};
  action.sa_handler = note_stop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in poll comes back at once with EINTR.
  action.sa_flags = 0;
  for (std::size_t i = 0; i < previous_.size(); ++i) {
    sigaction(kStopSignals[i], &action, &previous_[i]);
    // The old action is known only after the swap, so an ignored signal, such as SIGHUP under
    // nohup, is put back here.
    if (previous_[i].sa_handler == SIG_IGN) sigaction(kStopSignals[i], &previous_[i], nullptr);
  }
}

StopRequest::~StopRequest() {
  for (std::size_t i = 0; i < previous_.size(); ++i) {
    sigaction(kStopSignals[i], &previous_[i], nullptr);
  }
}

bool StopRequest::asked() const { return g_asked != 0; }

}  // namespace zarvel
