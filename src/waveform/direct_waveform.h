// A direct recording: every bit of the payload is one sample period at the level it gives.
#ifndef ZARVEL_WAVEFORM_DIRECT_WAVEFORM_H_
#define ZARVEL_WAVEFORM_DIRECT_WAVEFORM_H_

#include <cstdint>
#include <vector>

#include "waveform/pulse_train.h"
#include "waveform/waveform.h"

namespace zarvel {

// One pulse per played bit, each of the sample length: high for a 1 bit, low for a 0 bit.
// A payload of no bytes, or a sample length of 0 samples, plays nothing.
struct DirectPulses {
  const std::uint8_t* bytes;  // the payload's, which the waveform holds
  std::uint64_t bits;
  std::uint32_t samples;  // of every bit
  std::uint64_t count() const { return bits; }
  bool bit(std::uint64_t index) const { return (bytes[index >> 3] >> (7 - (index & 7))) & 1; }
  PulseShape pulse(std::uint64_t index) const { return {samples, bit(index)}; }
};

class DirectWaveform final : public PulseTrainWaveform<DirectWaveform, DirectPulses> {
 public:
  DirectWaveform(ConfigRef config, std::uint16_t sample_length, DataPayload payload);

  // duration(sample length) × bits.
  std::optional<Duration> duration() const override;
  // The bit is found by a division.
  SeekResult seek_to(Duration position) override;
  // "DirectWaveform: " bit (from 0, width 6) " / " bits (width 6) " pulses".
  std::string text() const override;
  // One cell per bit from the current one.
  std::size_t picture_cells(std::span<PictureCell> out) const override;

 private:
  DataPayload payload_;
  std::uint16_t sample_length_;
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_DIRECT_WAVEFORM_H_
