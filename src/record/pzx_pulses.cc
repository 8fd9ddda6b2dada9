/*
 * Totals a block's pulses and hands them out one at a time. summarise must run after the runs, bit
 * pulses, data and tail are set, because end_level and skip_while use its results. next walks the
 * same parts in the same order, keeping its place in the cursor.
 */
#include "record/pzx_pulses.h"

#include <limits>
#include <numeric>

namespace zarvel {
namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

// a × b + c, at most 2^64 - 1: a file of gigabytes of long runs would overflow the sum.
std::uint64_t add_product(std::uint64_t c, std::uint64_t a, std::uint64_t b) {
  // Dividing first keeps the test itself from overflowing; a sum already at the cap stays there.
  if (a != 0 && b > (kMost - c) / a) return kMost;
  return c + a * b;
}

}  // namespace

void PzxPulses::summarise() {
  pulse_count = 0;
  t_states = 0;
  for (const PulseRun& run : runs) {
    pulse_count += run.count;
    t_states = add_product(t_states, run.count, run.t_states);
  }
  const BitCounts& bits = data.bit_counts();
  for (const bool one : {false, true}) {
    const std::vector<std::uint16_t>& pulses = bit_pulses[one];
    const std::uint64_t used = one ? bits.ones : bits.zeros;
    bit_t_states[one] = std::accumulate(pulses.begin(), pulses.end(), std::uint64_t{0});
    pulse_count += used * pulses.size();
    t_states = add_product(t_states, used, bit_t_states[one]);
  }
  if (tail != 0) {
    ++pulse_count;
    t_states = add_product(t_states, 1, tail);
  }
}

// A pulse of 0 T-states also returns 0, so the value alone does not mark the end; pulse_count
// does.
std::uint32_t PzxPulseCursor::next() {
  const PzxPulses& pulses = *pulses_;
  // Loops so that a run of count 0 is passed over.
  while (run_ < pulses.runs.size()) {
    const PulseRun& run = pulses.runs[run_];
    if (in_run_ < run.count) {
      ++in_run_;
      return run.t_states;
    }
    ++run_;
    in_run_ = 0;
  }
  const std::uint64_t bits = pulses.data.bit_counts().bits;
  // Bits without pulses would be walked one by one for nothing.
  if (pulses.bit_pulses[0].empty() && pulses.bit_pulses[1].empty()) bit_ = bits;
  while (bit_ < bits) {
    const std::vector<std::uint16_t>& of_bit = pulses.bit_pulses[pulses.data.bit(bit_)];
    if (in_bit_ < of_bit.size()) return of_bit[in_bit_++];
    ++bit_;
    in_bit_ = 0;
  }
  if (pulses.tail != 0 && !tail_given_) {
    tail_given_ = true;
    return pulses.tail;
  }
  return 0;
}

}  // namespace zarvel
