// The last part of the filtered signal, kept as running sums so that the area under it between
// any two moments (fractions of a sample) is found at once. The signal's reading of bits fits them
// by such areas, a little behind the newest sample; memory is fixed, whatever the recording.
#ifndef ZARVEL_DECODE_SAMPLE_HISTORY_H_
#define ZARVEL_DECODE_SAMPLE_HISTORY_H_

#include <cmath>
#include <cstdint>
#include <vector>

namespace zarvel {

class SampleHistory {
 public:
  // Holds at least half a second at `sample_rate`, up to 2 MHz: a recording's header may
  // declare any rate, and memory stays within 16 MB.
  explicit SampleHistory(std::uint32_t sample_rate);
  static constexpr std::uint64_t kMostKept = 1 << 21;

  void push(float sample);
  // Sample n lies at the moment n, from the recording's start.
  std::uint64_t size() const { return count_; }
  // Whether the area from `from` to `to` (in samples) is still held.
  bool holds(double from, double to) const;
  // The area from `from` to `to`, each sample a step as wide as a sample, centred on it.
  // Only where `holds` says so.
  double area(double from, double to) const { return area_to(to) - area_to(from); }
  // The area from the recording's start to `at`, where `holds` says so: areas are differences
  // of two, which a reader stepping through the signal takes one at a time.
  double area_to(double at) const {
    const double step = std::floor(at + 0.5);
    const auto n = static_cast<std::uint64_t>(step);
    const double sample = sum_before(n + 1) - sum_before(n);
    return sum_before(n) + (at + 0.5 - step) * sample;
  }

 private:
  double sum_before(std::uint64_t n) const { return sums_[n & mask_]; }

  std::vector<double> sums_;  // [n & mask_]: the sum of the samples before sample n
  std::uint64_t mask_;
  std::uint64_t count_ = 0;
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_SAMPLE_HISTORY_H_
