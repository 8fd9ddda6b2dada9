#include "waveform/direct_waveform.h"

#include <fmt/format.h>

#include "waveform/picture.h"
#include "waveform/timing.h"

namespace zarvel {

DirectWaveform::DirectWaveform(ConfigRef config, std::uint16_t sample_length, DataPayload payload)
    : Waveform(std::move(config)),
      payload_(std::move(payload)),
      sample_length_(sample_length),
      train_(Pulses{payload_.bytes().data(), payload_.bit_counts().bits,
                    pulse_samples(*this->config(), sample_length)}) {}

std::optional<Duration> DirectWaveform::duration() const {
  return saturating_mul(pulse_duration(*config(), sample_length_), train_.pulses().bits);
}

SeekResult DirectWaveform::seek_to(Duration position) {
  if (payload_.bytes().empty()) return {};
  const std::uint64_t target = sample_at(*config(), position);
  const Pulses& pulses = train_.pulses();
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

std::string DirectWaveform::visual(std::size_t max_width) const {
  Picture picture(max_width);
  const Pulses& pulses = train_.pulses();
  for (std::uint64_t index = train_.index(); index < pulses.bits && picture.has_room(); ++index) {
    picture.add(pulses.bit(index));
  }
  return std::move(picture).take();
}

}  // namespace zarvel
