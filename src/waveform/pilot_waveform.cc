#include "waveform/pilot_waveform.h"

#include <fmt/format.h>

#include "waveform/picture.h"
#include "waveform/timing.h"

namespace zarvel {

PilotWaveform::PilotWaveform(ConfigRef config, std::uint16_t pulse_length, std::uint16_t count,
                             bool start_level)
    : Waveform(std::move(config)),
      pulse_length_(pulse_length),
      train_(Pulses{count, pulse_samples(*this->config(), pulse_length), start_level}) {}

std::optional<Duration> PilotWaveform::duration() const {
  const std::uint16_t count = train_.pulses().pulse_count;
  if (count == 0) return std::nullopt;
  return saturating_mul(pulse_duration(*config(), pulse_length_), count);
}

SeekResult PilotWaveform::seek_to(Duration position) {
  const std::uint64_t target = sample_at(*config(), position);
  const Pulses& pulses = train_.pulses();
  // Equal pulses: the one holding the target is found by a division.
  if (pulses.samples == 0 || target / pulses.samples >= pulses.count()) {
    train_.finish();
  } else {
    const std::uint64_t index = target / pulses.samples;
    train_.land(index, index * pulses.samples, target);
  }
  return {};
}

std::string PilotWaveform::text() const {
  return fmt::format("PilotWaveform:  {:>6} / {:>6} pulses", train_.index() + 1,
                     train_.pulses().pulse_count);
}

std::string PilotWaveform::visual(std::size_t max_width) const {
  Picture picture(max_width);
  const Pulses& pulses = train_.pulses();
  for (std::uint64_t index = train_.index(); index < pulses.count() && picture.has_room();
       ++index) {
    const bool level = pulses.pulse(index).level;
    picture.add(level);
    picture.add(level);
  }
  return std::move(picture).take();
}

}  // namespace zarvel
