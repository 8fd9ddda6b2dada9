// A stretch of one level (silence or low) lasting a number of milliseconds.
#ifndef ZARVEL_WAVEFORM_PAUSE_WAVEFORM_H_
#define ZARVEL_WAVEFORM_PAUSE_WAVEFORM_H_

#include <cstdint>
#include <vector>

#include "waveform/waveform.h"

namespace zarvel {

// round(length × rate / 1000) samples at 0.0 (hold_low 0) or -1.0 (any other hold_low).
// With lead-in set the sample at position 0 is 0.0; lead-in is cleared for good once the
// pause plays past its first millisecond. Pauses are not scaled by the speed adjustment.
class PauseWaveform final : public Waveform {
 public:
  PauseWaveform(ConfigRef config, std::uint16_t length_ms, std::uint8_t hold_low, bool lead_in);
  // After data blocks: one 0.0 sample, then low.
  static std::unique_ptr<PauseWaveform> low(ConfigRef config, std::uint16_t length_ms);
  // After turbo blocks and for the pause command: silence.
  static std::unique_ptr<PauseWaveform> silent(ConfigRef config, std::uint16_t length_ms);

  // Opens the pause with one millisecond at `level` in place of the lead-in sample (all of
  // it when the pause is shorter). A pause after data must end the last data pulse with an
  // edge: silence, or a low pause after a low pulse, gives none, and a loader then cannot
  // time that pulse and loses the block's last bit. Call before the pause plays.
  void open_with_edge(bool level);

  std::optional<float> next() override;
  std::size_t fill(std::span<float> out) override;
  // Exactly the length in milliseconds, not rounded to samples.
  std::optional<Duration> duration() const override;
  // Before the end: the sample at `position`. At or past the length: one sample before the
  // end, so that one last sample still plays. Lead-in is left as it is.
  SeekResult seek_to(Duration position) override;
  // "PauseWaveform:  " position (width 6) " / " total samples (width 6) " samples".
  std::string text() const override;
  WaveformPtr clone() const override { return std::make_unique<PauseWaveform>(*this); }
  bool has_started() const override { return position_ != 0; }

 private:
  std::uint16_t length_ms_;
  float hold_;  // the sample held after the lead-in
  bool lead_in_;
  float edge_ = kSilence;       // the sample of the opening edge
  std::uint64_t edge_end_ = 0;  // the opening edge covers positions below this
  std::uint64_t total_;         // samples in the whole pause
  std::uint64_t one_ms_;        // samples in one millisecond
  std::uint64_t position_ = 0;
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_PAUSE_WAVEFORM_H_
