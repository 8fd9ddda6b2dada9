/*
 * Holds back up to two pulses so that a short one can be judged against both neighbours and merged
 * with them. finish() must follow the last push, or the held pulses never reach out_.
 */
#include "decode/glitch_filter.h"

#include <algorithm>

namespace zarvel {

void GlitchFilter::push(const Pulse& pulse) {
  held_.push_back(pulse);
  if (held_.size() < 3) return;
  const Pulse& before = held_[0];
  const Pulse& middle = held_[1];
  const Pulse& after = held_[2];
  if (middle.t_states < kLongest && 3 * middle.t_states < before.t_states &&
      3 * middle.t_states < after.t_states) {
    // Copied before held_ is cleared, and keeps the first pulse's start and level: 900, 100 and
    // 1000 become one of 2000 if 100 is under kLongest.
    Pulse merged = before;
    merged.t_states = before.t_states + middle.t_states + after.t_states;
    merged.peak = std::max({before.peak, middle.peak, after.peak});
    merged.unterminated = after.unterminated;
    held_.clear();
    // The merged pulse may itself be the first neighbour of the next glitch.
    held_.push_back(merged);
    return;
  }
  out_(held_.front());
  held_.pop_front();
}

void GlitchFilter::finish() {
  for (const Pulse& pulse : held_) out_(pulse);
  held_.clear();
}

}  // namespace zarvel
