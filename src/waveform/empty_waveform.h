// The waveform of a block that makes no sound.
#ifndef ZARVEL_WAVEFORM_EMPTY_WAVEFORM_H_
#define ZARVEL_WAVEFORM_EMPTY_WAVEFORM_H_

#include "waveform/waveform.h"

namespace zarvel {

// Is at its end from the first request: next() gives no sample, and fill() leaves the span
// untouched and returns 0. It keeps no position, so seeking is an error and has_started() stays
// false.
class EmptyWaveform final : public Waveform {
 public:
  explicit EmptyWaveform(ConfigRef config) : Waveform(std::move(config)) {}

  std::optional<float> next() override { return std::nullopt; }
  std::size_t fill(std::span<float>) override { return 0; }
  // No value rather than zero, so callers must test before reading it.
  std::optional<Duration> duration() const override { return std::nullopt; }
  SeekResult seek_to(Duration) override { return tl::unexpected(SeekNotSupported{}); }
  std::string text() const override { return "EmptyWaveform"; }
  WaveformPtr clone() const override { return std::make_unique<EmptyWaveform>(*this); }
  bool has_started() const override { return false; }
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_EMPTY_WAVEFORM_H_
