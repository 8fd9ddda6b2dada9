// A second reading of a block's bits, from the filtered signal rather than from its pulses:
// each bit is judged by the signal's area where a zero and a one would differ, over the
// whole bit, so that noise which moves an edge by much barely moves the verdict. The bits'
// timing follows the edges the edge reader found near where they are due, passing over those
// that noise made and going on at the bits' own lengths where an edge is missing: where the
// pulses' reading gains or loses a pulse, this one keeps its place. It runs a little behind
// the newest sample, from the history, and keeps one bit per bit, whatever the block's length.
#ifndef ZARVEL_DECODE_SOFT_BITS_H_
#define ZARVEL_DECODE_SOFT_BITS_H_

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "decode/sample_history.h"

namespace zarvel {

class SoftBits {
 public:
  // Starts at the first data edge `at` (in samples), the first pulse of every bit at the
  // level `high`; `zero` and `one` the lengths of a zero's and a one's pulses, in samples.
  void start(double at, bool high, double zero, double one);
  void stop();
  bool running() const { return running_; }
  // An edge found at `at` (in samples), in order, from the first data edge on.
  void edge(double at);

  // Reads every bit that the history holds whole; stops by itself where the signal fades or
  // when it has fallen behind what the history keeps.
  void advance(const SampleHistory& history);

  // The bits read that end by `end` (in samples), or by a bit after it, as the reading saw
  // the signal fade there; nullopt when that is further back than it remembers its bits'
  // ends.
  std::optional<std::vector<bool>> bits_until(double end) const;
  // Bits read so far, and where the last ends (in samples; 0 before any).
  std::size_t count() const { return bits_.size(); }
  double last_end() const { return ends_.empty() ? 0 : ends_.back(); }

 private:
  std::optional<double> nearest_edge(double expected, double reach) const;

  bool running_ = false;
  double next_ = 0;  // where the next bit starts
  double sign_ = 1;  // of the first pulse of each bit
  double zero_ = 0, one_ = 0;
  double amplitude_ = 0;    // of the bits read so far, on average
  std::size_t faint_ = 0;   // bits in a row far weaker than that
  std::size_t missed_ = 0;  // bits in a row that ended where no edge was
  bool faded_ = false;      // it stopped where the signal faded
  std::vector<bool> bits_;
  std::deque<double> edges_;  // from the bit being read on
  // The ends of the last bits read, to cut the reading where the block ended.
  static constexpr std::size_t kEndsKept = 256;
  std::deque<double> ends_;
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_SOFT_BITS_H_
