#include "decode/soft_bits.h"

#include <algorithm>
#include <cmath>

namespace zarvel {
namespace {

// How far from where it is due an edge may come and still time a bit, in the bit's own
// pulses; once the reading has missed its edges, in zero pulses, where it takes the nearest.
constexpr double kEdgeReach = 0.45;
constexpr double kLostReach = 1.0;
constexpr std::size_t kMostMissed = 2;
// How much of the edge's offset from where it was due the next bit takes, and each kind of
// bit's length: noise moves an edge about, a band limit moves it one way after a change of bit.
constexpr double kPhaseGain = 0.8;
constexpr double kLengthGain = 0.05;
// Bits this much weaker than those before, so many in a row, are no bits: the block has ended.
constexpr double kFaint = 0.3;
constexpr std::size_t kFaintBits = 8;

}  // namespace

void SoftBits::start(double at, bool high, double zero, double one) {
  running_ = zero > 0.5 && one > zero;
  next_ = at;
  sign_ = high ? 1.0 : -1.0;
  zero_ = zero;
  one_ = one;
  amplitude_ = 0;
  faint_ = 0;
  missed_ = 0;
  faded_ = false;
  bits_.clear();
  ends_.clear();
  edges_.clear();
}

void SoftBits::stop() {
  running_ = false;
  edges_.clear();
}

void SoftBits::edge(double at) {
  if (running_) edges_.push_back(at);
}

std::optional<double> SoftBits::nearest_edge(double expected, double reach) const {
  std::optional<double> best;
  for (const double at : edges_) {
    if (at > expected + reach) break;
    if (std::fabs(at - expected) <= reach &&
        (!best || std::fabs(at - expected) < std::fabs(*best - expected))) {
      best = at;
    }
  }
  return best;
}

void SoftBits::advance(const SampleHistory& history) {
  while (running_) {
    if (!(zero_ > 0.5 && one_ > zero_)) {  // the lengths it follows no longer make bits
      running_ = false;
      return;
    }
    const double h0 = zero_, h1 = one_;
    const double t = next_;
    // Where a one and a zero (with the next bit's first pulse) differ: both last that long.
    const double window = std::min(2 * h1, 3 * h0);
    // The edges of a stretch come a pulse or three after its samples (the glitch filter holds
    // some), so the reading waits until the history is well past the bit.
    const double wanted = t + 2 * h1 + kLostReach * h1 + 3 * h1 + 8;
    if (!history.holds(t, wanted)) {
      if (!history.holds(t, t)) running_ = false;  // fell behind what is kept
      return;
    }
    while (!edges_.empty() && edges_.front() < t - h0) edges_.pop_front();
    // A one is high until h1, then low until 2 h1; a zero high until h0, low until 2 h0, then
    // high for the next bit's first pulse. The signal's area where they differ decides.
    double marks[] = {0, h0, 2 * h0, h1, 2 * h1, window};
    std::sort(std::begin(marks), std::end(marks));
    double judged = 0;
    for (std::size_t i = 0; i + 1 < std::size(marks); ++i) {
      const double a = marks[i], b = std::min(marks[i + 1], window);
      if (b <= a) continue;
      const double mid = (a + b) / 2;
      const double one = mid < h1 ? 1 : -1;
      const double zero = mid < h0 ? 1 : (mid < 2 * h0 ? -1 : 1);
      judged += (one - zero) * history.area(t + a, t + b);
    }
    const bool bit = judged * sign_ > 0;
    const double h = bit ? h1 : h0;
    const double strength =
        sign_ * (history.area(t, t + h) - history.area(t + h, t + 2 * h)) / (2 * h);
    if (amplitude_ > 0 && strength < kFaint * amplitude_) {
      if (++faint_ >= kFaintBits) {
        // The faint bits read before this one were the quiet after the block, not bits.
        bits_.resize(bits_.size() - (faint_ - 1));
        for (std::size_t i = 1; i < faint_ && !ends_.empty(); ++i) ends_.pop_back();
        running_ = false;
        faded_ = true;
        return;
      }
    } else {
      faint_ = 0;
      // Only bits heard clearly set the level faint ones are judged against.
      amplitude_ =
          amplitude_ == 0 ? std::fabs(strength) : amplitude_ + (strength - amplitude_) / 16;
    }
    bits_.push_back(bit);
    double end = t + 2 * h;
    const bool lost = missed_ >= kMostMissed;
    if (const auto found = nearest_edge(end, lost ? kLostReach * h0 : kEdgeReach * h)) {
      end += (lost ? 1.0 : kPhaseGain) * (*found - end);
      (bit ? one_ : zero_) += kLengthGain * ((*found - t) / 2 - h);
      missed_ = 0;
    } else {
      ++missed_;
    }
    next_ = end;
    ends_.push_back(next_);
    if (ends_.size() > kEndsKept) ends_.pop_front();
  }
}

std::optional<std::vector<bool>> SoftBits::bits_until(double end) const {
  // The edges' reading may have taken the block's last bit for its closing edge: where the
  // signal faded a bit after `end`, the bits up to there are the block's.
  const double leeway = (faded_ && !ends_.empty() && ends_.back() <= end + 2 * one_ + 0.5 * zero_)
                            ? 2 * one_ + 0.5 * zero_
                            : 0.5 * zero_;
  std::size_t after = 0;
  for (auto it = ends_.rbegin(); it != ends_.rend() && *it > end + leeway; ++it) ++after;
  if (after > 0 && after == ends_.size()) return std::nullopt;
  return std::vector<bool>(bits_.begin(), bits_.end() - static_cast<std::ptrdiff_t>(after));
}

}  // namespace zarvel
