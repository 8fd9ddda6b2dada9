// The whole path from samples to blocks: the filters, the edge detector, the block finder, and
// an estimate of the recording's level and noise. Fed a piece at a time, so memory does not
// grow with the recording's length.
#ifndef ZARVEL_DECODE_DECODER_H_
#define ZARVEL_DECODE_DECODER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "decode/block_finder.h"
#include "decode/edge_detector.h"
#include "decode/filters.h"
#include "decode/glitch_filter.h"
#include "decode/sample_history.h"
#include "waveform/config.h"

namespace zarvel {

class Decoder {
 public:
  // `on_pulse`, when given, sees every pulse as it is found (the whole recording as pulses).
  Decoder(Platform platform, std::uint32_t sample_rate,
          std::function<void(const Pulse&)> on_pulse = {});

  void push(std::span<const float> samples);
  void finish();

  const BlockFinder& finder() const { return finder_; }
  std::uint64_t samples() const { return samples_; }
  std::uint32_t sample_rate() const { return sample_rate_; }
  // The filtered signal's loudness in windows of 10 ms, in dB of full scale: the level of the
  // loud part (95th percentile) and of the quiet part (10th), nullopt for a silent recording.
  std::optional<double> level_dbfs() const { return percentile_dbfs(0.95); }
  std::optional<double> noise_dbfs() const { return percentile_dbfs(0.10); }
  // The trigger's envelope now, for a level meter.
  float envelope() const { return edges_.envelope(); }

 private:
  void take(const Pulse& pulse);
  std::optional<double> percentile_dbfs(double fraction) const;

  std::uint32_t sample_rate_;
  BandPass filter_;
  EdgeDetector edges_;
  SampleHistory history_;
  BlockFinder finder_;
  GlitchFilter glitches_;
  std::function<void(const Pulse&)> on_pulse_;
  std::uint64_t samples_ = 0;
  // Window loudness in half-dB steps from -120 dBFS; the first bin takes everything quieter.
  static constexpr int kBins = 241;
  std::array<std::uint64_t, kBins> histogram_{};
  std::uint32_t window_length_;
  std::uint32_t window_fill_ = 0;
  double window_energy_ = 0;
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_DECODER_H_
