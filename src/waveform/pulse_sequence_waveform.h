// A list of pulses of individual lengths, levels alternating from a start level.
#ifndef ZARVEL_WAVEFORM_PULSE_SEQUENCE_WAVEFORM_H_
#define ZARVEL_WAVEFORM_PULSE_SEQUENCE_WAVEFORM_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "waveform/pulse_train.h"
#include "waveform/waveform.h"

namespace zarvel {

struct PulseSequencePulses {
  // Sample count of each pulse, shared by clones.
  std::shared_ptr<const std::vector<std::uint32_t>> samples;
  bool start_level;
  std::uint64_t count() const { return samples->size(); }
  PulseShape pulse(std::uint64_t index) const {
    return {(*samples)[index], start_level != ((index & 1) != 0)};
  }
};

class PulseSequenceWaveform final
    : public PulseTrainWaveform<PulseSequenceWaveform, PulseSequencePulses> {
 public:
  PulseSequenceWaveform(ConfigRef config, std::vector<std::uint16_t> lengths, bool start_level);

  // The sum of the pulses' durations; zero for no pulses.
  std::optional<Duration> duration() const override;
  SeekResult seek_to(Duration position) override;
  // "PulseSequenceWaveform: " pulse (from 0, width 5) " / " pulses (width 5) " pulses".
  std::string text() const override;

 private:
  static PulseSequencePulses make_pulses(const Config& config,
                                         const std::vector<std::uint16_t>& lengths,
                                         bool start_level);
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_PULSE_SEQUENCE_WAVEFORM_H_
