// The pulses of a block under way, four bytes each rather than a Pulse's forty: its longest
// blocks (a 52 KB one sounds 835,000 pulses) were what made decode's memory grow. A pulse
// keeps its length in whole T-states (a sample is about 80 of them) and its peak to three
// digits; where each starts follows from the first's start, as pulses follow one another.
#ifndef ZARVEL_DECODE_PULSE_STORE_H_
#define ZARVEL_DECODE_PULSE_STORE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "decode/edge_detector.h"

namespace zarvel {

class PulseStore {
 public:
  // A pulse no longer than 65535 T-states; its level and peak are kept, not whether it ended
  // the recording.
  void push_back(const Pulse& pulse);
  template <typename It>
  void append(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }
  void clear();

  std::size_t size() const { return packed_.size(); }
  bool empty() const { return packed_.empty(); }
  double t_states(std::size_t i) const { return packed_[i].t_states; }
  float peak(std::size_t i) const;
  bool high(std::size_t i) const { return (packed_[i].peak & kHigh) != 0; }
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
  double first_start_ = 0;
  std::deque<Packed> packed_;  // grows without copying what it holds
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_PULSE_STORE_H_
