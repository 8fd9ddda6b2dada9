/*
 * Plays a list of pulses with individual lengths, turned into sample counts once at construction
 * and then read by the shared pulse train. As the lengths differ, a seek has to walk the list and
 * the duration has to add it up.
 */
#include "waveform/pulse_sequence_waveform.h"

#include <fmt/format.h>

#include "waveform/timing.h"

namespace zarvel {

PulseSequenceWaveform::PulseSequenceWaveform(ConfigRef config, std::vector<std::uint16_t> lengths,
                                             bool start_level)
    : PulseTrainWaveform(config, make_pulses(*config, lengths, start_level)) {}

// Must stay static: it makes an argument for the base constructor, before the base exists.
PulseSequencePulses PulseSequenceWaveform::make_pulses(const Config& config,
                                                       const std::vector<std::uint16_t>& lengths,
                                                       bool start_level) {
  std::vector<std::uint32_t> samples;
  samples.reserve(lengths.size());
  for (const std::uint16_t length : lengths) samples.push_back(pulse_samples(config, length));
  return PulseSequencePulses{std::make_shared<const std::vector<std::uint32_t>>(std::move(samples)),
                             start_level};
}

std::optional<Duration> PulseSequenceWaveform::duration() const {
  // A pulse's duration follows from its whole samples alone.
  Duration total = Duration::zero();
  for (const std::uint32_t samples : *train_.pulses().samples) {
    total = saturating_add(total, samples_duration(*config(), samples));
  }
  return total;
}

SeekResult PulseSequenceWaveform::seek_to(Duration position) {
  // The walk starts at pulse 0 whatever the current position, so seeking back works too. With
  // pulses of 10, 20 and 30 samples, target 15 lands 5 samples into the second.
  train_.land(0, 0, sample_at(*config(), position));
  return {};
}

std::string PulseSequenceWaveform::text() const {
  return fmt::format("PulseSequenceWaveform: {:>5} / {:>5} pulses", train_.index(),
                     train_.pulses().count());
}

}  // namespace zarvel
