#include "decode/bit_trellis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace zarvel {
namespace {

constexpr double kUnreached = -std::numeric_limits<double>::infinity();
// How a state reached by the sync was reached: the bits start there.
constexpr std::int32_t kSyncEnd = -2;
// A bit is decided once the best fit of the signal goes this many bits past it: by then the
// fits that differ have almost always met.
constexpr std::size_t kDepth = 64;
// States kept at most (some 20 MB): bits longer in samples are more than the history holds.
constexpr std::uint64_t kMostStates = 1 << 20;
// How much longer or shorter than its kind a bit may be, as a part of a zero.
constexpr double kReach = 0.1;
// How fast each kind's length follows the bits decided.
constexpr double kLengthGain = 0.02;
// Bits this much weaker than those before, so many in a row, are no bits: the block has ended.
constexpr double kFaint = 0.3;
constexpr std::size_t kFaintBits = 8;
// A bit whose weaker half is this much weaker than its kind's are is no bit: its second pulse
// is the level after the block's last edge.
constexpr double kWeakestHalf = 0.35;
// A reading whose other reading fits this near as well, as a part of how well it fits, is
// doubtful.
constexpr double kDoubtful = 0.5;
// A bit after where the edges' reading ended the block is the block's only when it is clear.
constexpr double kClearHalf = 0.6;

}  // namespace

void BitTrellis::start(double at, bool high, double zero, double one, const Lead& lead,
                       double level_weight) {
  running_ = zero > 0.5 && one > zero;
  bits_.clear();
  ends_.clear();
  doubts_.clear();
  if (!running_) return;
  origin_ = at;
  sign_ = high ? 1.0 : -1.0;
  length_[0] = 2 * zero;
  length_[1] = 2 * one;
  for (const int bit : {0, 1}) nominal_[bit] = static_cast<int>(std::lround(length_[bit]));
  reach_ = std::max(1, static_cast<int>(std::lround(kReach * length_[0])));
  longest_ = static_cast<std::int64_t>(std::ceil(1.2 * length_[1])) + reach_ + 1;
  lead_until_ = -1;
  if (lead.pilot > 0.5 && lead.longest_sync >= lead.shortest_sync && lead.shortest_sync >= 1) {
    lead_until_ = static_cast<std::int64_t>(lead.until);
    pilot_pair_ = static_cast<int>(std::lround(2 * lead.pilot));
    shortest_sync_ = static_cast<int>(std::floor(lead.shortest_sync));
    longest_sync_ = static_cast<int>(std::ceil(lead.longest_sync));
    longest_ = std::max<std::int64_t>({longest_, pilot_pair_ + reach_ + 1, 2 * longest_sync_ + 1});
  }
  const auto states = std::bit_ceil(static_cast<std::uint64_t>((2 * kDepth + 64) * longest_));
  // Bits that long in samples (a rate far beyond any recording's) are more than the history
  // keeps the signal of: no reading, rather than one that would hold gigabytes.
  if (states > kMostStates) {
    running_ = false;
    return;
  }
  score_.assign(states, kUnreached);
  pilot_score_.assign(states, kUnreached);
  back_.assign(states, -1);
  mask_ = static_cast<std::int64_t>(states) - 1;
  sums_.assign(2 * states, 0.0);
  half_mask_ = static_cast<std::int64_t>(2 * states) - 1;
  next_ = 0;
  ready_ = 1;
  decided_ = 0;
  summed_ = -1;
  (lead_until_ >= 0 ? pilot_score(0) : score(0)) = 0;
  amplitude_ = 0;
  half_level_[0] = half_level_[1] = 0;
  level_[0] = level_[1] = 0;
  level_count_[0] = level_count_[1] = 0;
  level_weight_ = level_weight;
  settle_levels();
  faint_ = 0;
  faded_ = false;
}

void BitTrellis::stop() { running_ = false; }

void BitTrellis::advance(const SampleHistory& history) {
  if (!running_) return;
  const double oldest = std::max(origin_, origin_ + 0.5 * static_cast<double>(summed_));
  if (oldest + 1 < static_cast<double>(history.size()) && !history.holds(oldest, oldest)) {
    running_ = false;  // fallen behind what the history keeps
    return;
  }
  const double newest = static_cast<double>(history.size()) - 1;
  while (running_) {
    const std::int64_t needed = next_ + longest_ + 1;
    if (needed - decided_ >= mask_) decide(kDepth / 2);
    if (!running_) return;
    if (needed - decided_ >= mask_) {  // the fits never meet: no bits here
      running_ = false;
      return;
    }
    // The area to each half sample from the start on (to the start itself first), as far as
    // the history holds.
    while (summed_ < 2 * needed) {
      const double to = origin_ + 0.5 * static_cast<double>(summed_ + 1);
      if (to > newest) return;  // waiting for the signal to come
      sums_[(summed_ + 1) & half_mask_] = history.area_to(to);
      ++summed_;
    }
    for (; ready_ <= needed; ++ready_) {
      score(ready_) = kUnreached;
      pilot_score(ready_) = kUnreached;
      back(ready_) = -1;
    }
    if (next_ <= lead_until_ && pilot_score(next_) != kUnreached) lead_from(next_);
    const double here = score(next_);
    if (here != kUnreached) {
      const std::int64_t start = 2 * next_;
      for (const int bit : {0, 1}) {
        const int nominal = nominal_[bit];
        for (int shift = -reach_; shift <= reach_; ++shift) {
          const int length = nominal + shift;
          if (length < 2 || length >= longest_) continue;
          const double fit =
              sign_ * (area(start, start + length) - area(start + length, start + 2 * length));
          const double value = here + weighed(bit, fit, length);
          const std::int64_t to = next_ + length;
          if (value > score(to)) {
            score(to) = value;
            back(to) = 2 * length + bit;
          }
        }
      }
    }
    ++next_;
    if ((next_ & 63) == 0) decide(kDepth);
  }
}

void BitTrellis::lead_from(std::int64_t state) {
  const double here = pilot_score(state);
  const std::int64_t start = 2 * state;
  for (int shift = -reach_; shift <= reach_; ++shift) {
    const int length = pilot_pair_ + shift;
    if (length < 2) continue;
    const double value =
        here +
        weighed(1, sign_ * (area(start, start + length) - area(start + length, start + 2 * length)),
                length);
    if (value > pilot_score(state + length)) pilot_score(state + length) = value;
  }
  // The sync: the bits start where it ends.
  for (int first = shortest_sync_; first <= longest_sync_; ++first) {
    for (int second = shortest_sync_; second <= longest_sync_; ++second) {
      const std::int64_t mid = start + 2 * first, end = mid + 2 * second;
      const double value =
          here + weighed(1, sign_ * (area(start, mid) - area(mid, end)), first + second);
      const std::int64_t to = state + first + second;
      if (value > score(to)) {
        score(to) = value;
        back(to) = kSyncEnd;
      }
    }
  }
}

double BitTrellis::fit(int bit, std::int64_t half_from, std::int64_t half_length) const {
  const double rect = sign_ * (area(half_from, half_from + half_length) -
                               area(half_from + half_length, half_from + 2 * half_length));
  return weighed(bit, rect, static_cast<int>(half_length));
}

void BitTrellis::note_doubt(const Step& step) {
  // Two zeros last about as long as a one: where the other reading of the same stretch fits
  // almost as well, the bits are doubtful, and a check that fails may be mended there.
  const std::int64_t length = step.to - step.from;
  const double scale = amplitude_ * static_cast<double>(length);
  if (scale <= 0) return;
  if (step.bit) {
    const double margin = fit(1, 2 * step.from, length) - fit(0, 2 * step.from, length / 2) -
                          fit(0, 2 * step.from + length, length / 2);
    if (margin < kDoubtful * scale) {
      doubts_.push_back({.bit = bits_.size(),
                         .ones_as_zeros = true,
                         .margin = static_cast<float>(margin / scale)});
    }
  } else if (!bits_.empty() && !bits_.back() && last_step_.to == step.from) {
    const std::int64_t both = step.to - last_step_.from;
    const double margin = fit(0, 2 * last_step_.from, last_step_.to - last_step_.from) +
                          fit(0, 2 * step.from, length) - fit(1, 2 * last_step_.from, both);
    if (margin < kDoubtful * amplitude_ * static_cast<double>(both)) {
      doubts_.push_back(
          {.bit = bits_.size() - 1,
           .ones_as_zeros = false,
           .margin = static_cast<float>(margin / (amplitude_ * static_cast<double>(both)))});
    }
  }
}

void BitTrellis::settle_levels() {
  // Each kind of bit as loud as its bits have been (by the weight, in part): a band limit
  // leaves the short pulses weaker, and a fit to their own level tells two zeros from a one
  // the length of both better than one level for all. Until both are known, one level.
  weighing_ = level_weight_ > 0 && level_count_[0] >= kLevelBits && level_count_[1] >= kLevelBits;
  if (!weighing_) return;
  mean_level_ = std::max(0.5 * (level_[0] + level_[1]), 1e-9);
  for (const int bit : {0, 1}) {
    weights_[bit] = std::pow(std::max(level_[bit], 1e-9), level_weight_) *
                    std::pow(mean_level_, 1 - level_weight_);
  }
}

bool BitTrellis::sounds(const Step& step) const {
  return strength(step) >= kFaint * amplitude_ &&
         weaker_half(step) >= kWeakestHalf * half_level_[step.bit ? 1 : 0];
}

double BitTrellis::weaker_half(const Step& step) const {
  const std::int64_t length = step.to - step.from;
  const std::int64_t start = 2 * step.from;
  return 2 *
         std::min(sign_ * area(start, start + length),
                  -sign_ * area(start + length, start + 2 * length)) /
         static_cast<double>(length);
}

double BitTrellis::strength(const Step& step) const {
  const std::int64_t length = step.to - step.from;
  const std::int64_t start = 2 * step.from;
  return sign_ * (area(start, start + length) - area(start + length, start + 2 * length)) /
         static_cast<double>(length);
}

std::vector<BitTrellis::Step> BitTrellis::best_path(std::int64_t from, std::int64_t to) const {
  // The states by how well the signal fits to them, judged per sample at its level: fits that
  // end further on hold more of the signal.
  std::vector<std::pair<double, std::int64_t>> states;
  for (std::int64_t s = std::max(from, decided_ + 1); s <= to && s <= next_; ++s) {
    if (score(s) != kUnreached) {
      states.emplace_back(score(s) - amplitude_ * static_cast<double>(s), s);
    }
  }
  if (states.empty()) return {};
  // The best whose path goes through the bits decided: where fits that differ by a sample
  // here and there tie, the best may have left them further back than it looks.
  std::iter_swap(states.begin(), std::max_element(states.begin(), states.end()));
  bool joins = false;
  std::vector<Step> first = trace(states.front().second, &joins);
  if (joins) return first;
  std::sort(states.begin() + 1, states.end(), std::greater<>());
  for (std::size_t i = 1; i < states.size(); ++i) {
    std::vector<Step> steps = trace(states[i].second, &joins);
    if (joins) return steps;
  }
  // None does: the best, less what it holds of the time decided.
  const auto decided = std::find_if(first.begin(), first.end(),
                                    [&](const Step& step) { return step.from >= decided_; });
  first.erase(first.begin(), decided);
  return first;
}

std::vector<BitTrellis::Step> BitTrellis::trace(std::int64_t state, bool* joins) const {
  std::vector<Step> steps;
  std::int64_t s = state;
  std::int32_t code = 0;
  while (s > decided_) {
    code = back(s);
    if (code < 0) break;
    const std::int64_t length = code / 2;
    steps.push_back(Step{.bit = (code & 1) != 0, .from = s - length, .to = s});
    s -= length;
  }
  // It joins the bits decided where it ends where they do, or, before any, where the bits
  // start.
  *joins = s == decided_ || (code == kSyncEnd && bits_.empty());
  std::reverse(steps.begin(), steps.end());
  return steps;
}

void BitTrellis::decide(std::size_t keep) {
  const std::vector<Step> steps = best_path(next_ - longest_, next_);
  if (steps.size() <= keep) return;
  for (std::size_t i = 0; i + keep < steps.size(); ++i) {
    const Step& step = steps[i];
    const double strength = this->strength(step);
    const std::int64_t length = step.to - step.from;
    if (amplitude_ > 0 && strength < kFaint * amplitude_) {
      if (++faint_ >= kFaintBits) {
        // The faint bits before this one were the quiet after the block, not bits.
        bits_.resize(bits_.size() - (faint_ - 1));
        while (!doubts_.empty() && doubts_.back().bit + 2 > bits_.size()) doubts_.pop_back();
        for (std::size_t j = 1; j < faint_ && !ends_.empty(); ++j) ends_.pop_back();
        running_ = false;
        faded_ = true;
        return;
      }
    } else {
      faint_ = 0;
      amplitude_ =
          amplitude_ == 0 ? std::fabs(strength) : amplitude_ + (strength - amplitude_) / 16;
      const int kind = step.bit ? 1 : 0;
      level_[kind] += (strength - level_[kind]) /
                      static_cast<double>(std::min<std::size_t>(++level_count_[kind], 32));
      double& half = half_level_[step.bit ? 1 : 0];
      const double weaker = weaker_half(step);
      half = half == 0 ? std::fabs(weaker) : half + (weaker - half) / 16;
      length_[kind] += kLengthGain * (static_cast<double>(length) - length_[kind]);
      nominal_[kind] = static_cast<int>(std::lround(length_[kind]));
    }
    note_doubt(step);
    bits_.push_back(step.bit);
    last_step_ = step;
    ends_.push_back(origin_ + static_cast<double>(step.to));
    if (ends_.size() > kEndsKept) ends_.pop_front();
    decided_ = step.to;
  }
  settle_levels();
}

std::optional<std::vector<bool>> BitTrellis::bits_until(double end) const {
  const double leeway = 0.25 * length_[0];
  std::vector<bool> bits = bits_;
  if (running_) {
    std::vector<Step> steps = best_path(next_ - longest_, next_);
    // The edges' reading may have taken the block's last bit for its closing edge, or noise
    // after the block for bits: the fit's bits up to a bit after `end`, less those after the
    // last that sounds like a bit, are the block's.
    const auto ends_after = [&](const Step& step, double at) {
      return origin_ + static_cast<double>(step.to) > at;
    };
    while (!steps.empty() &&
           (ends_after(steps.back(), end + length_[1] + leeway) ||
            (ends_after(steps.back(), end + leeway) &&
             weaker_half(steps.back()) < kClearHalf * half_level_[steps.back().bit ? 1 : 0]))) {
      steps.pop_back();
    }
    for (int i = 0; i < 8 && !steps.empty() && !sounds(steps.back()); ++i) steps.pop_back();
    if (!steps.empty()) {
      for (const Step& step : steps) bits.push_back(step.bit);
      return bits;
    }
  }
  // The edges' reading may have taken the block's last bit for its closing edge: where the
  // signal faded a bit after `end`, the bits up to there are the block's.
  const double cut = (faded_ && !ends_.empty() && ends_.back() <= end + length_[1] + leeway)
                         ? length_[1] + leeway
                         : leeway;
  std::size_t after = 0;
  for (auto it = ends_.rbegin(); it != ends_.rend() && *it > end + cut; ++it) ++after;
  if (after > 0 && after == ends_.size()) return std::nullopt;
  bits.resize(bits.size() - after);
  return bits;
}

}  // namespace zarvel
