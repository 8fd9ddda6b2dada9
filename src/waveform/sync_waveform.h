// Exactly two pulses: the sync pulses after a pilot tone.
#ifndef ZARVEL_WAVEFORM_SYNC_WAVEFORM_H_
#define ZARVEL_WAVEFORM_SYNC_WAVEFORM_H_

#include <array>
#include <cstdint>
#include <vector>

#include "waveform/pulse_train.h"
#include "waveform/waveform.h"

namespace zarvel {

// Holds two pulse shapes in play order and serves them by index to the shared pulse train, which
// does the playing for the waveform class. Each shape carries its own level, so the two need not
// alternate. The index must be 0 or 1, as the array access is unchecked.
struct SyncPulses {
  std::array<PulseShape, 2> shapes;
  std::uint64_t count() const { return shapes.size(); }
  PulseShape pulse(std::uint64_t index) const { return shapes[index]; }
};

class SyncWaveform final : public PulseTrainWaveform<SyncWaveform, SyncPulses> {
 public:
  SyncWaveform(ConfigRef config, std::uint16_t first_length, bool first_level,
               std::uint16_t second_length, bool second_level);

  std::optional<Duration> duration() const override;
  SeekResult seek_to(Duration position) override;
  // "SyncWaveform".
  std::string text() const override { return "SyncWaveform"; }

 private:
  // In T-states, for the duration; the train keeps only samples.
  std::uint16_t first_length_;
  std::uint16_t second_length_;
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_SYNC_WAVEFORM_H_
