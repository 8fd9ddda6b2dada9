// Exactly two pulses: the sync pulses after a pilot tone.
#ifndef ZARVEL_WAVEFORM_SYNC_WAVEFORM_H_
#define ZARVEL_WAVEFORM_SYNC_WAVEFORM_H_

#include <array>
#include <cstdint>
#include <vector>

#include "waveform/pulse_train.h"
#include "waveform/waveform.h"

namespace zarvel {

class SyncWaveform final : public Waveform {
 public:
  SyncWaveform(ConfigRef config, std::uint16_t first_length, bool first_level,
               std::uint16_t second_length, bool second_level);

  std::optional<float> next() override { return train_.next(); }
  std::size_t fill(std::span<float> out) override { return train_.fill(out); }
  std::optional<Duration> duration() const override;
  SeekResult seek_to(Duration position) override;
  // "SyncWaveform".
  std::string text() const override { return "SyncWaveform"; }
  WaveformPtr clone() const override { return std::make_unique<SyncWaveform>(*this); }
  bool has_started() const override { return train_.has_started(); }

 private:
  struct Pulses {
    std::array<PulseShape, 2> shapes;
    std::uint64_t count() const { return shapes.size(); }
    PulseShape pulse(std::uint64_t index) const { return shapes[index]; }
  };

  std::uint16_t first_length_;
  std::uint16_t second_length_;
  PulseTrain<Pulses> train_;
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_SYNC_WAVEFORM_H_
