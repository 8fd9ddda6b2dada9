#include "decode/pulse_store.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zarvel {

void PulseStore::push_back(const Pulse& pulse) {
  if (packed_.empty()) first_start_ = pulse.start;
  const auto bits = std::bit_cast<std::uint32_t>(std::fabs(pulse.peak));
  // Rounded to the nearest of the halves kept.
  const auto peak = static_cast<std::uint16_t>(std::min<std::uint32_t>(bits + 0x8000, 0x7F7FFFFF) >> 16);
  packed_.push_back(Packed{
      .t_states = static_cast<std::uint16_t>(std::clamp(std::lround(pulse.t_states), 0L, 65535L)),
      .peak = static_cast<std::uint16_t>(peak | (pulse.high ? kHigh : 0))});
}

void PulseStore::clear() { packed_.clear(); }

float PulseStore::peak(std::size_t i) const {
  return std::bit_cast<float>(static_cast<std::uint32_t>(packed_[i].peak & ~kHigh) << 16);
}

double PulseStore::start(std::size_t i) const {
  double start = first_start_;
  for (std::size_t j = 0; j < i; ++j) start += packed_[j].t_states;
  return start;
}

std::vector<Pulse> PulseStore::pulses(std::size_t first) const {
  std::vector<Pulse> out;
  out.reserve(size() - std::min(first, size()));
  double start = this->start(first);
  for (std::size_t i = first; i < size(); ++i) {
    out.push_back(Pulse{.t_states = t_states(i), .high = high(i), .peak = peak(i), .start = start});
    start += t_states(i);
  }
  return out;
}

}  // namespace zarvel
