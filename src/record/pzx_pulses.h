// The pulses of a PZX pulse, data or pause block: lengths in T-states of the 3.5 MHz clock,
// the level flipping after every pulse (a pulse of 0 T-states only flips it).
#ifndef ZARVEL_RECORD_PZX_PULSES_H_
#define ZARVEL_RECORD_PZX_PULSES_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "record/data.h"

namespace zarvel {

// `count` pulses of `t_states` each.
struct PulseRun {
  std::uint32_t count = 0;
  std::uint32_t t_states = 0;
};

// Runs first, then the bits of `data` (each the pulses of its value), then the tail pulse.
// Read once, shared by the block's copies and its waveforms.
struct PzxPulses {
  bool start_level = false;  // of the first pulse
  std::vector<PulseRun> runs;
  std::array<std::vector<std::uint16_t>, 2> bit_pulses;  // of a 0 bit and of a 1 bit
  DataPayload data;                                      // its played bits, most significant first
  std::uint16_t tail = 0;                                // a last pulse after the bits; 0 for none
  bool data_block = false;  // read from a data block: the bytes played can be shown
  // Derived by summarise().
  std::uint64_t pulse_count = 0;
  std::uint64_t t_states = 0;                   // of every pulse together, at most 2^64 - 1
  std::array<std::uint64_t, 2> bit_t_states{};  // of a 0 bit and of a 1 bit

  void summarise();
  // The level after the last pulse.
  bool end_level() const { return start_level != (pulse_count % 2 == 1); }
};

// Pulses and T-states from the first pulse.
struct PzxMark {
  std::uint64_t pulses = 0;
  std::uint64_t t_states = 0;
};

// Gives the pulses in order.
class PzxPulseCursor {
 public:
  explicit PzxPulseCursor(std::shared_ptr<const PzxPulses> pulses) : pulses_(std::move(pulses)) {}
  void restart() { *this = PzxPulseCursor(std::move(pulses_)); }
  // T-states of the next pulse; 0 once every pulse was given.
  std::uint32_t next();
  // The played bit that the pulse last given belongs to: 0 for the pulses of the runs, the
  // count of bits for the tail and once every pulse was given.
  std::uint64_t bit() const { return bit_; }
  // From the start, skips whole runs, pulses of a run and bytes of data while `fits` holds
  // for the T-states at the end of what is skipped; what was skipped. The cost grows with
  // the runs and data bytes before the place, not with the pulses.
  template <typename Fits>
  PzxMark skip_while(Fits fits);

 private:
  std::shared_ptr<const PzxPulses> pulses_;
  std::size_t run_ = 0;       // the run the next pulse comes from,
  std::uint32_t in_run_ = 0;  // and how many of its pulses were given
  std::uint64_t bit_ = 0;     // then the bit,
  std::size_t in_bit_ = 0;    // and how many of its pulses were given
  bool tail_given_ = false;
};

template <typename Fits>
PzxMark PzxPulseCursor::skip_while(Fits fits) {
  restart();
  const PzxPulses& pulses = *pulses_;
  PzxMark mark;
  for (; run_ < pulses.runs.size(); ++run_) {
    const PulseRun& run = pulses.runs[run_];
    // The most pulses of the run that fit: whole when the run ends in time.
    std::uint32_t low = 0;
    std::uint32_t high = run.count;
    while (low < high) {
      const std::uint32_t middle = low + (high - low + 1) / 2;
      if (fits(mark.t_states + std::uint64_t{middle} * run.t_states)) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    mark.pulses += low;
    mark.t_states += std::uint64_t{low} * run.t_states;
    if (low < run.count) {
      in_run_ = low;
      return mark;
    }
  }
  const std::uint64_t bits = pulses.data.bit_counts().bits;
  const std::span<const std::uint8_t> bytes = pulses.data.bytes();
  while (bit_ < bits) {
    const std::uint64_t in_byte = std::min<std::uint64_t>(8, bits - bit_);
    const auto ones = static_cast<std::uint64_t>(
        std::popcount(static_cast<unsigned>(bytes[bit_ / 8] >> (8 - in_byte))));
    const std::uint64_t zeros = in_byte - ones;
    const std::uint64_t t_states = ones * pulses.bit_t_states[1] + zeros * pulses.bit_t_states[0];
    if (!fits(mark.t_states + t_states)) break;
    mark.pulses += ones * pulses.bit_pulses[1].size() + zeros * pulses.bit_pulses[0].size();
    mark.t_states += t_states;
    bit_ += in_byte;
  }
  return mark;
}

}  // namespace zarvel

#endif  // ZARVEL_RECORD_PZX_PULSES_H_
