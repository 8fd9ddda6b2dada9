#include "decode/decoder.h"

#include <algorithm>
#include <cmath>

namespace zarvel {

Decoder::Decoder(Platform platform, std::uint32_t sample_rate,
                 std::function<void(const Pulse&)> on_pulse)
    : sample_rate_(sample_rate),
      filter_(sample_rate),
      edges_(sample_rate, platform == Platform::AmstradCPC ? EdgeDetector::kLowHysteresis
                                                           : EdgeDetector::kHysteresis),
      history_(sample_rate),
      finder_(platform, sample_rate, &history_),
      glitches_([this](const Pulse& pulse) { finder_.push(pulse); }),
      on_pulse_(std::move(on_pulse)),
      window_length_(std::max<std::uint32_t>(1, sample_rate / 100)) {}

void Decoder::take(const Pulse& pulse) {
  if (on_pulse_) on_pulse_(pulse);
  glitches_.push(pulse);
}

void Decoder::push(std::span<const float> samples) {
  for (const float sample : samples) {
    const float filtered = filter_(sample);
    window_energy_ += static_cast<double>(filtered) * filtered;
    if (++window_fill_ == window_length_) {
      const double power = window_energy_ / window_length_;
      const double db = power > 0 ? 10.0 * std::log10(power) + 3.0103 : -200.0;  // RMS of a sine
      const int bin = std::clamp(static_cast<int>(std::lround((db + 120.0) * 2)), 0, kBins - 1);
      ++histogram_[bin];
      window_fill_ = 0;
      window_energy_ = 0;
    }
    history_.push(filtered);
    if (auto pulse = edges_.push(filtered)) take(*pulse);
    // The signal's reading of a block keeps up even where no edge comes.
    if ((history_.size() & 255) == 0) finder_.advance();
  }
  samples_ += samples.size();
}

void Decoder::finish() {
  // Quiet after the recording's end, for the signal's reading: it looks a little past a bit
  // before it takes it, and the last bit may end with the recording.
  for (std::uint32_t i = 0; i < sample_rate_ / 50; ++i) history_.push(0.0f);
  finder_.advance();
  if (auto pulse = edges_.finish()) take(*pulse);
  glitches_.finish();
  finder_.finish();
}

std::optional<double> Decoder::percentile_dbfs(double fraction) const {
  std::uint64_t total = 0;
  for (const std::uint64_t count : histogram_) total += count;
  if (total == 0 || histogram_[0] == total) return std::nullopt;
  const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total));
  std::uint64_t seen = 0;
  for (int bin = 0; bin < kBins; ++bin) {
    seen += histogram_[bin];
    if (seen > wanted) return bin / 2.0 - 120.0;
  }
  return 0.0;
}

}  // namespace zarvel
