/*
 * Plays each payload bit as one pulse of a fixed length, so a seek is a single division and the
 * duration a single multiplication.
 */
#include "waveform/direct_waveform.h"

#include <fmt/format.h>

#include "waveform/timing.h"

namespace zarvel {

// The base takes the byte pointer and bit count before payload is moved into payload_, so this
// order matters.
DirectWaveform::DirectWaveform(ConfigRef config, std::uint16_t sample_length, DataPayload payload)
    : PulseTrainWaveform(config, DirectPulses{payload.bytes().data(), payload.bit_counts().bits,
                                              pulse_samples(*config, sample_length)}),
      payload_(std::move(payload)),
      sample_length_(sample_length) {}

std::optional<Duration> DirectWaveform::duration() const {
  return saturating_mul(pulse_duration(*config(), sample_length_), train_.pulses().bits);
}

SeekResult DirectWaveform::seek_to(Duration position) {
  if (payload_.bytes().empty()) return {};
  const std::uint64_t target = sample_at(*config(), position);
  const DirectPulses& pulses = train_.pulses();
  // The zero test comes first because it guards the division. With 5 samples a pulse and 100 bits,
  // target 500 finishes, while target 42 lands on pulse 8, which starts at sample 40.
  if (pulses.samples == 0 || target / pulses.samples >= pulses.bits) {
    train_.finish();
  } else {
    const std::uint64_t index = target / pulses.samples;
    train_.land(index, index * pulses.samples, target);
  }
  return {};
}

std::string DirectWaveform::text() const {
  return fmt::format("DirectWaveform: {:>6} / {:>6} pulses", train_.index(), train_.pulses().bits);
}

std::size_t DirectWaveform::picture_cells(std::span<PictureCell> out) const {
  return cells_from_position(
      out, [](const DirectPulses& pulses, std::uint64_t index, std::span<PictureCell> cells) {
        // Each bit gets its own cell, even when its neighbour has the same level.
        cells[0] = {pulses.bit(index), true};
        return std::size_t{1};
      });
}

}  // namespace zarvel
