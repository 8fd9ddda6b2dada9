// A reading of a block's bits from the filtered signal as one sequence: of every way the
// signal could be cut into pilot pulses, a sync and then zero and one bits (each bit a little
// longer or shorter than its kind's length), it keeps the one that fits the signal best (each
// bit's first pulse high, its second low), deciding each bit only once the signal some dozens
// of bits later agrees. Noise that moves an edge, hides it or makes a new one barely moves the
// fit; the bits' timing is never lost to one bad edge. It runs a little behind the newest
// sample, from the history; besides a bit per bit and its doubtful ones, its memory is fixed
// whatever the block's length.
#ifndef ZARVEL_DECODE_BIT_TRELLIS_H_
#define ZARVEL_DECODE_BIT_TRELLIS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "decode/sample_history.h"

namespace zarvel {

class BitTrellis {
 public:
  // Where the bits may start: after pilot pulses of `pilot` samples, from the start on, and a
  // sync of two pulses each between `shortest_sync` and `longest_sync` samples long, ending
  // by `until` samples from the start. Without it the bits start at the start.
  struct Lead {
    double pilot = 0;
    double shortest_sync = 0, longest_sync = 0;
    double until = 0;
  };
  // Starts at the edge `at` (in samples), the first pulse of every bit at the level `high`;
  // `zero` and `one` the lengths of a zero's and a one's pulses, in samples.
  // `level_weight` from 0 to 1: how far each kind of bit is fitted at its own level rather
  // than at one level for all.
  void start(double at, bool high, double zero, double one, const Lead& lead, double level_weight);
  void stop();
  bool running() const { return running_; }

  // Fits every bit that the history holds whole; stops by itself where the signal fades or
  // when it has fallen behind what the history keeps.
  void advance(const SampleHistory& history);

  // The bits read that end by `end` (in samples), or by a bit after it, as the reading saw
  // the signal fade there; nullopt when that is further back than it remembers its bits'
  // ends.
  std::optional<std::vector<bool>> bits_until(double end) const;
  // Bits read that may as well be other bits of the same length: a one that fits about as
  // well as two zeros (`ones_as_zeros`), or two zeros from `bit` on as a one; `margin`, how
  // much better the reading fits, as a part of how well it fits. In the order of the bits.
  struct Doubt {
    std::size_t bit;
    bool ones_as_zeros;
    float margin;
  };
  const std::vector<Doubt>& doubts() const { return doubts_; }
  // Bits decided so far, and where the last ends (in samples; 0 before any).
  std::size_t count() const { return bits_.size(); }
  double last_end() const { return ends_.empty() ? 0 : ends_.back(); }

 private:
  struct Step {
    bool bit;
    std::int64_t from;  // the state the bit starts at
    std::int64_t to;
  };
  // The bits of the best path that ends at `state`, back to the last decided; `joins` tells
  // whether it goes through that.
  std::vector<Step> trace(std::int64_t state, bool* joins) const;
  // The bits of the best path through the bits decided that ends from `from` to `to`.
  std::vector<Step> best_path(std::int64_t from, std::int64_t to) const;
  // The signal's level over the bit, as its kind's shape sees it; that of its weaker half;
  // whether it sounds like a bit at all.
  double strength(const Step& step) const;
  double weaker_half(const Step& step) const;
  bool sounds(const Step& step) const;
  // Weighed, a bit adds level * fit - level² * length / 2; scaled by the mean level so that
  // with both levels the mean it is the fit, and scores made before the levels were known
  // compare with those after.
  double weighed(int bit, double fit, int length) const {
    if (!weighing_) return fit;
    const double level = weights_[bit];
    return (level * fit - 0.5 * (level * level - mean_level_ * mean_level_) * length) / mean_level_;
  }
  void settle_levels();
  // How well a bit of `half_length` half samples' pulses fits from the half sample
  // `half_from`, weighed.
  double fit(int bit, std::int64_t half_from, std::int64_t half_length) const;
  void note_doubt(const Step& step);
  static constexpr std::size_t kLevelBits = 8;  // of each kind, before they are weighed
  void decide(std::size_t keep);
  void lead_from(std::int64_t state);

  double& pilot_score(std::int64_t state) { return pilot_score_[state & mask_]; }
  double& score(std::int64_t state) { return score_[state & mask_]; }
  double score(std::int64_t state) const { return score_[state & mask_]; }
  std::int32_t& back(std::int64_t state) { return back_[state & mask_]; }
  std::int32_t back(std::int64_t state) const { return back_[state & mask_]; }
  double area(std::int64_t half_from, std::int64_t half_to) const {
    return sums_[half_to & half_mask_] - sums_[half_from & half_mask_];
  }

  bool running_ = false;
  double origin_ = 0;  // state k lies at origin_ + k samples
  double sign_ = 1;
  double length_[2] = {0, 0};  // of each kind of bit, in samples
  int reach_ = 1;              // how many samples a bit may be longer or shorter
  std::int64_t longest_ = 0;
  // The states: the best fit's score to each, and how its last bit got there (its length
  // times two plus the bit; -1 where no bit ends, -2 where the sync does and the bits start).
  std::vector<double> score_;
  // Before the bits: the best fit's score to each state as pilot, until `lead_until_`.
  std::vector<double> pilot_score_;
  std::int64_t lead_until_ = -1;
  int pilot_pair_ = 0, shortest_sync_ = 0, longest_sync_ = 0;
  std::vector<std::int32_t> back_;
  std::int64_t mask_ = 0;
  std::int64_t next_ = 0;     // the next state to go on from
  std::int64_t ready_ = 0;    // states below this are set up
  std::int64_t decided_ = 0;  // the state the decided bits end at
  // The signal's area to each half sample from the origin on (from the recording's start:
  // the differences are what counts).
  std::vector<double> sums_;
  std::int64_t half_mask_ = 0;
  std::int64_t summed_ = 0;  // half samples summed
  double amplitude_ = 0;
  double half_level_[2] = {0, 0};
  double level_[2] = {0, 0};  // of each kind of bit, as decided
  std::size_t level_count_[2] = {0, 0};
  double level_weight_ = 0;
  bool weighing_ = false;
  double weights_[2] = {0, 0};  // the level each kind's fit is weighed at
  double mean_level_ = 0;
  int nominal_[2] = {0, 0};  // each kind's length, in whole samples
  std::size_t faint_ = 0;
  bool faded_ = false;
  std::vector<bool> bits_;
  Step last_step_{};
  std::vector<Doubt> doubts_;
  static constexpr std::size_t kEndsKept = 256;
  std::deque<double> ends_;
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_BIT_TRELLIS_H_
