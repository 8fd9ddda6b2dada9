// The bits of a data payload, two equal pulses per bit, most significant bit first.
#ifndef ZARVEL_WAVEFORM_DATA_WAVEFORM_H_
#define ZARVEL_WAVEFORM_DATA_WAVEFORM_H_

#include <array>
#include <cstdint>
#include <vector>

#include "waveform/pulse_train.h"
#include "waveform/waveform.h"

namespace zarvel {

// Pulse h belongs to bit h div 2 of the payload; its length is the one length for a 1 bit
// and the zero length for a 0 bit; even pulses are at the start level, odd ones opposite.
// A payload of no bytes plays nothing.
struct DataPulses {
  const std::uint8_t* bytes;             // the payload's, which the waveform holds
  std::uint64_t pulse_count;             // 2 × played bits
  std::array<std::uint32_t, 2> samples;  // of a pulse of a 0 bit and of a 1 bit
  bool start_level;
  std::uint64_t count() const { return pulse_count; }
  bool bit(std::uint64_t index) const { return (bytes[index >> 3] >> (7 - (index & 7))) & 1; }
  PulseShape pulse(std::uint64_t index) const {
    return {samples[bit(index >> 1)], start_level != ((index & 1) != 0)};
  }
};

class DataWaveform final : public PulseTrainWaveform<DataWaveform, DataPulses> {
 public:
  DataWaveform(ConfigRef config, std::uint16_t zero_length, std::uint16_t one_length,
               DataPayload payload, bool start_level);

  // 2 × ones × duration(one length) + 2 × zeros × duration(zero length).
  std::optional<Duration> duration() const override;
  // Starts from an estimate of the byte and corrects it, so the cost does not grow with the
  // distance from the start beyond a population count of the bytes before the target.
  SeekResult seek_to(Duration position) override;
  // "DataWaveform:   " pulse (from 0, width 6) " / " pulses (width 6) " pulses (0+1: "
  // zeros "+" ones ")".
  std::string text() const override;
  // One cell per pulse from the current one, a second if its bit is 1 and there is room.
  std::size_t picture_cells(std::span<PictureCell> out) const override;
  // The byte and bit of the current pulse (past the last byte at the end).
  std::optional<DataView> data_view() const override;

 private:
  DataPayload payload_;
  std::uint16_t zero_length_;
  std::uint16_t one_length_;
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_DATA_WAVEFORM_H_
