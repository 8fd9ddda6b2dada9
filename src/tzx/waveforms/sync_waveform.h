// Exactly two pulses: the sync pulses after a pilot tone.
#ifndef ZARVEL_TZX_WAVEFORMS_SYNC_WAVEFORM_H_
#define ZARVEL_TZX_WAVEFORMS_SYNC_WAVEFORM_H_

#include <cstdint>
#include <vector>

#include "tzx/waveforms/waveform.h"

namespace zarvel {

class SyncWaveform final : public Waveform {
 public:
  SyncWaveform(ConfigRef config, std::uint16_t first_length, bool first_level,
               std::uint16_t second_length, bool second_level);
};

}  // namespace zarvel

#endif  // ZARVEL_TZX_WAVEFORMS_SYNC_WAVEFORM_H_
