/*
 * Plays a train of equal pulses by handing their count, sample length and start level to the
 * shared pulse train, which makes the samples. Neither the duration nor a seek walks the pulses
 * one by one, since all have the same whole number of samples.
 */
#include "waveform/pilot_waveform.h"

#include <fmt/format.h>

#include "waveform/timing.h"

namespace zarvel {

PilotWaveform::PilotWaveform(ConfigRef config, std::uint16_t pulse_length, std::uint16_t count,
                             bool start_level)
    : PulseTrainWaveform(config,
                         PilotPulses{count, pulse_samples(*config, pulse_length), start_level}),
      pulse_length_(pulse_length) {}

std::optional<Duration> PilotWaveform::duration() const {
  const std::uint16_t count = train_.pulses().pulse_count;
  if (count == 0) return std::nullopt;
  return saturating_mul(pulse_duration(*config(), pulse_length_), count);
}

SeekResult PilotWaveform::seek_to(Duration position) {
  const std::uint64_t target = sample_at(*config(), position);
  const PilotPulses& pulses = train_.pulses();
  // Equal pulses: the one holding the target is found by a division.
  if (pulses.samples == 0 || target / pulses.samples >= pulses.count()) {
    // Zero-sample pulses are tested for first, so the division never has a zero divisor.
    train_.finish();
  } else {
    const std::uint64_t index = target / pulses.samples;
    // With 27-sample pulses, target 100 gives index 3, which starts at sample 81, so the train
    // lands 19 samples into it.
    train_.land(index, index * pulses.samples, target);
  }
  return {};
}

std::string PilotWaveform::text() const {
  return fmt::format("PilotWaveform:  {:>6} / {:>6} pulses", train_.index() + 1,
                     train_.pulses().pulse_count);
}

std::size_t PilotWaveform::picture_cells(std::span<PictureCell> out) const {
  return cells_from_position(
      out, [](const PilotPulses& pulses, std::uint64_t index, std::span<PictureCell> cells) {
        const bool level = pulses.pulse(index).level;
        // There is room for at least this cell, as the calling loop stops once the output is full.
        cells[0] = {level, true};
        if (cells.size() < 2) return std::size_t{1};
        cells[1] = {level, false};
        return std::size_t{2};
      });
}

}  // namespace zarvel
