#include "decode/bit_doubts.h"

#include <algorithm>
#include <cmath>

namespace zarvel {
namespace {

// A pair is only taken for two bits when its longer pulse is this much the longer: three
// halves against one, less what a band limit smears between them.
constexpr double kSplitRatio = 1.8;
// Doubts further than this (in whole-bit differences between the kinds) are no doubts. A
// clean pair sits half a difference from the middle: well clear of this.
constexpr double kMostDoubt = 0.4;

}  // namespace

std::vector<BitDoubt> bit_doubts(const PulseStore& pulses, std::size_t first, double zero,
                                 double one, const std::vector<bool>& read, std::size_t most) {
  const double spread = one - zero;
  const double middle = (zero + one) / 2;
  const auto length = [&](bool bit) { return bit ? one : zero; };
  const auto nearest = [&](double pair) { return pair >= middle; };
  std::vector<BitDoubt> doubts;
  for (std::size_t i = 0; i < read.size() && first + 2 * i + 1 < pulses.size(); ++i) {
    const double a = pulses.t_states(first + 2 * i), b = pulses.t_states(first + 2 * i + 1);
    const double flip = std::fabs(a + b - middle) / spread;
    if (flip < kMostDoubt) doubts.push_back({.bit = i, .doubt = flip});
    if (std::max(a, b) < kSplitRatio * std::min(a, b)) continue;
    // The long pulse is a whole bit and a half of the next (a first) or the other way round.
    const bool long_first = a > b;
    BitDoubt best{.bit = i, .split = true, .doubt = kMostDoubt};
    for (const bool whole : {false, true}) {
      const double rest = (long_first ? a : b) - length(whole);
      if (rest <= 0.25 * zero) continue;
      const double other = rest + (long_first ? b : a);
      const bool kind = nearest(other);
      const double doubt =
          (std::fabs(other - length(kind)) + 0.5 * std::fabs(rest - (long_first ? b : a))) / spread;
      if (doubt < best.doubt) {
        best.doubt = doubt;
        best.first = long_first ? whole : kind;
        best.second = long_first ? kind : whole;
      }
    }
    if (best.doubt < kMostDoubt) doubts.push_back(best);
  }
  const auto fewer = std::min(most, doubts.size());
  std::partial_sort(doubts.begin(), doubts.begin() + static_cast<std::ptrdiff_t>(fewer),
                    doubts.end(),
                    [](const BitDoubt& x, const BitDoubt& y) { return x.doubt < y.doubt; });
  doubts.resize(fewer);
  return doubts;
}

std::vector<bool> apply_doubts(const std::vector<bool>& read, std::span<const BitDoubt> doubts) {
  std::vector<const BitDoubt*> by_bit;
  for (const BitDoubt& doubt : doubts) by_bit.push_back(&doubt);
  std::sort(by_bit.begin(), by_bit.end(),
            [](const BitDoubt* x, const BitDoubt* y) { return x->bit < y->bit; });
  std::vector<bool> out;
  out.reserve(read.size() + doubts.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < read.size(); ++i) {
    // Two doubts of one bit cannot both hold; the first is taken.
    const BitDoubt* doubt = nullptr;
    while (next < by_bit.size() && by_bit[next]->bit == i) {
      if (!doubt) doubt = by_bit[next];
      ++next;
    }
    if (!doubt) {
      out.push_back(read[i]);
    } else if (doubt->split) {
      out.push_back(doubt->first);
      out.push_back(doubt->second);
    } else {
      out.push_back(!read[i]);
    }
  }
  return out;
}

}  // namespace zarvel
