#include "decode/sample_history.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zarvel {

SampleHistory::SampleHistory(std::uint32_t sample_rate)
    : sums_(std::bit_ceil(std::clamp<std::uint64_t>(sample_rate / 2, 1024, kMostKept)), 0.0),
      mask_(sums_.size() - 1) {}

void SampleHistory::push(float sample) {
  const double before = sum_before(count_);
  ++count_;
  sums_[count_ & mask_] = before + sample;
}

bool SampleHistory::holds(double from, double to) const {
  if (!(from >= -0.5) || !(to >= from) || !(to < 1e18)) return false;
  const auto first = static_cast<std::uint64_t>(std::floor(from + 0.5));
  const auto last = static_cast<std::uint64_t>(std::floor(to + 0.5));
  // Sums from that before `first` to that after `last` are needed, and the ring keeps mask_.
  return last + 1 <= count_ && count_ - first < mask_;
}

}  // namespace zarvel
