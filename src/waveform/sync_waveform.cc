/*
 * Plays two pulses converted to samples at construction, and works out their duration from the
 * kept lengths.
 */
#include "waveform/sync_waveform.h"

#include "waveform/timing.h"

namespace zarvel {

SyncWaveform::SyncWaveform(ConfigRef config, std::uint16_t first_length, bool first_level,
                           std::uint16_t second_length, bool second_level)
    : PulseTrainWaveform(
          config, SyncPulses{{PulseShape{pulse_samples(*config, first_length), first_level},
                              PulseShape{pulse_samples(*config, second_length), second_level}}}),
      first_length_(first_length),
      second_length_(second_length) {}

std::optional<Duration> SyncWaveform::duration() const {
  return saturating_add(pulse_duration(*config(), first_length_),
                        pulse_duration(*config(), second_length_));
}

SeekResult SyncWaveform::seek_to(Duration position) {
  // Walks from the first pulse: with pulses of 8 and 9 samples, target 10 lands 2 samples into the
  // second, and 17 or more lands at the end.
  train_.land(0, 0, sample_at(*config(), position));
  return {};
}

}  // namespace zarvel
