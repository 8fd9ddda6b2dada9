// A list of pulses of individual lengths, levels alternating from a start level.
#ifndef ZARVEL_TZX_WAVEFORMS_PULSE_SEQUENCE_WAVEFORM_H_
#define ZARVEL_TZX_WAVEFORMS_PULSE_SEQUENCE_WAVEFORM_H_

#include <cstdint>
#include <vector>

#include "tzx/waveforms/waveform.h"

namespace zarvel {

class PulseSequenceWaveform final : public Waveform {
 public:
  PulseSequenceWaveform(ConfigRef config, std::vector<std::uint16_t> lengths, bool start_level);
};

}  // namespace zarvel

#endif  // ZARVEL_TZX_WAVEFORMS_PULSE_SEQUENCE_WAVEFORM_H_
