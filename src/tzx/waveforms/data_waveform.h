// The bits of a data payload, two equal pulses per bit, most significant bit first.
#ifndef ZARVEL_TZX_WAVEFORMS_DATA_WAVEFORM_H_
#define ZARVEL_TZX_WAVEFORMS_DATA_WAVEFORM_H_

#include <cstdint>
#include <vector>

#include "tzx/waveforms/waveform.h"

namespace zarvel {

class DataWaveform final : public Waveform {
 public:
  DataWaveform(ConfigRef config, std::uint16_t zero_length, std::uint16_t one_length,
               DataPayload payload, bool start_level);
};

}  // namespace zarvel

#endif  // ZARVEL_TZX_WAVEFORMS_DATA_WAVEFORM_H_
