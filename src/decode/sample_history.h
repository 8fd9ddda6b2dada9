// The last part of the filtered signal, kept as running sums so that the area under it between
// any two moments (fractions of a sample) is found at once. The soft bit reader judges bits by
// such areas, a little behind the newest sample; memory is fixed, whatever the recording.
#ifndef ZARVEL_DECODE_SAMPLE_HISTORY_H_
#define ZARVEL_DECODE_SAMPLE_HISTORY_H_

#include <cstdint>
#include <vector>

namespace zarvel {

class SampleHistory {
 public:
  // Holds at least half a second at `sample_rate`.
  explicit SampleHistory(std::uint32_t sample_rate);

  void push(float sample);
  // Sample n lies at the moment n, from the recording's start.
  std::uint64_t size() const { return count_; }
  // Whether the area from `from` to `to` (in samples) is still held.
  bool holds(double from, double to) const;
  // The area from `from` to `to`, each sample a step as wide as a sample, centred on it.
  // Only where `holds` says so.
  double area(double from, double to) const;

 private:
  double area_to(double at) const;
  double sum_before(std::uint64_t n) const { return sums_[n & mask_]; }

  std::vector<double> sums_;  // [n & mask_]: the sum of the samples before sample n
  std::uint64_t mask_;
  std::uint64_t count_ = 0;
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_SAMPLE_HISTORY_H_
