// A direct recording: every bit of the payload is one sample period at the level it gives.
#ifndef ZARVEL_TZX_WAVEFORMS_DIRECT_WAVEFORM_H_
#define ZARVEL_TZX_WAVEFORMS_DIRECT_WAVEFORM_H_

#include <cstdint>
#include <vector>

#include "tzx/waveforms/waveform.h"

namespace zarvel {

class DirectWaveform final : public Waveform {
 public:
  DirectWaveform(ConfigRef config, std::uint16_t sample_length, DataPayload payload);
};

}  // namespace zarvel

#endif  // ZARVEL_TZX_WAVEFORMS_DIRECT_WAVEFORM_H_
