// Pulses four bytes each rather than a Pulse's forty, for a block under way (a 52 KB one
// sounds 835,000 pulses) and the gap between blocks (up to a quarter million in a noisy
// pause): these were what made decode's memory grow. A pulse keeps its length in whole
// T-states (a sample is about 80 of them) and its peak to three digits; where each starts
// follows from the first's start, as pulses follow one another. The rare pulse longer than
// 65534 T-states, a quiet stretch, keeps its length aside.
#ifndef ZARVEL_DECODE_PULSE_STORE_H_
#define ZARVEL_DECODE_PULSE_STORE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "decode/edge_detector.h"

namespace zarvel {

class PulseStore {
 public:
  void push_back(const Pulse& pulse);
  template <typename It>
  void append(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }
  // The pulses of `other` from `first` on.
  void append(const PulseStore& other, std::size_t first);
  void clear();
  // Pulse `i` becomes two, the first `first_length` long, the second the rest at the other
  // level: where noise hid an edge.
  void split(std::size_t i, double first_length);
  // Drops the first `count` pulses; those after keep their starts.
  void erase_front(std::size_t count);

  std::size_t size() const { return packed_.size(); }
  bool empty() const { return packed_.empty(); }
  double t_states(std::size_t i) const;
  float peak(std::size_t i) const;
  bool high(std::size_t i) const { return (packed_[i].peak & kHigh) != 0; }
  // Whether pulse `i` was ended by the recording's end rather than by an edge.
  bool unterminated(std::size_t i) const { return unterminated_ == dropped_ + i; }
  // Where pulse `i` starts, in T-states from the recording's start; walks the pulses before.
  double start(std::size_t i) const;
  // The pulses from `first` on, whole again.
  std::vector<Pulse> pulses(std::size_t first = 0) const;

 private:
  struct Packed {
    std::uint16_t t_states;
    std::uint16_t peak;  // the top half of the float's bits, its sign bit the level
  };
  static constexpr std::uint16_t kHigh = 0x8000;
  static constexpr std::uint16_t kLong = 65535;  // the length is in long_
  double first_start_ = 0;
  // What rounding has taken off the lengths so far, given to the next: where each pulse
  // starts stays within half a T-state of the edge, however many pulses come before.
  double carry_ = 0;
  std::deque<Packed> packed_;  // grows without copying what it holds
  // Pulses are numbered from the first ever pushed since the last clear, so that these hold
  // through erase_front.
  std::size_t dropped_ = 0;
  std::deque<std::pair<std::size_t, double>> long_;  // by number, in order
  std::optional<std::size_t> unterminated_;
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_PULSE_STORE_H_
