// A count of equal pulses, levels alternating from a start level: pilot tones and pure tones.
#ifndef ZARVEL_WAVEFORM_PILOT_WAVEFORM_H_
#define ZARVEL_WAVEFORM_PILOT_WAVEFORM_H_

#include <cstdint>
#include <vector>

#include "waveform/pulse_train.h"
#include "waveform/waveform.h"

namespace zarvel {

struct PilotPulses {
  std::uint16_t pulse_count;
  std::uint32_t samples;
  bool start_level;
  std::uint64_t count() const { return pulse_count; }
  PulseShape pulse(std::uint64_t index) const {
    return {samples, start_level != ((index & 1) != 0)};
  }
};

class PilotWaveform final : public PulseTrainWaveform<PilotWaveform, PilotPulses> {
 public:
  PilotWaveform(ConfigRef config, std::uint16_t pulse_length, std::uint16_t count,
                bool start_level);

  // nullopt for a count of 0.
  std::optional<Duration> duration() const override;
  SeekResult seek_to(Duration position) override;
  // "PilotWaveform:  " pulse (from 1, width 6) " / " count (width 6) " pulses".
  std::string text() const override;
  // Two cells per pulse from the current one, alternating from the current level; the
  // second goes with the first.
  std::size_t picture_cells(std::span<PictureCell> out) const override;

 private:
  std::uint16_t pulse_length_;
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_PILOT_WAVEFORM_H_
