// A count of equal pulses, levels alternating from a start level: pilot tones and pure tones.
#ifndef ZARVEL_TZX_WAVEFORMS_PILOT_WAVEFORM_H_
#define ZARVEL_TZX_WAVEFORMS_PILOT_WAVEFORM_H_

#include <cstdint>
#include <vector>

#include "tzx/waveforms/waveform.h"

namespace zarvel {

class PilotWaveform final : public Waveform {
 public:
  PilotWaveform(ConfigRef config, std::uint16_t pulse_length, std::uint16_t count, bool start_level);
};

}  // namespace zarvel

#endif  // ZARVEL_TZX_WAVEFORMS_PILOT_WAVEFORM_H_
