// A stretch of one level (silence or low) lasting a number of milliseconds.
#ifndef ZARVEL_TZX_WAVEFORMS_PAUSE_WAVEFORM_H_
#define ZARVEL_TZX_WAVEFORMS_PAUSE_WAVEFORM_H_

#include <cstdint>
#include <vector>

#include "tzx/waveforms/waveform.h"

namespace zarvel {

class PauseWaveform final : public Waveform {
 public:
  PauseWaveform(ConfigRef config, std::uint16_t length_ms, std::uint8_t hold_low, bool lead_in);
  // After data blocks: one 0.0 sample, then low.
  static std::unique_ptr<PauseWaveform> low(ConfigRef config, std::uint16_t length_ms);
  // After turbo blocks and for the pause command: silence.
  static std::unique_ptr<PauseWaveform> silent(ConfigRef config, std::uint16_t length_ms);
};

}  // namespace zarvel

#endif  // ZARVEL_TZX_WAVEFORMS_PAUSE_WAVEFORM_H_
