// A CSW recording: pulses counted in samples of the recording's rate, alternating from the
// start level. Every edge goes to the output sample nearest to its place in the recording
// (the running total of pulse lengths, scaled by the rates), so rounding never adds up.
#ifndef ZARVEL_WAVEFORM_CSW_WAVEFORM_H_
#define ZARVEL_WAVEFORM_CSW_WAVEFORM_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "record/csw_pulses.h"
#include "waveform/pulse_train.h"
#include "waveform/sequential_pulses.h"
#include "waveform/waveform.h"

namespace zarvel {

// Where edges fall in output samples: position(t) = round(t × N ÷ D) for t samples of the
// recording, with N = output rate × (100 + percent) and D = recording rate × 100.
class CswEdgeClock {
 public:
  CswEdgeClock(const Config& config, std::uint32_t recording_rate);
  // The output sample of recording sample `t`.
  std::uint64_t position(std::uint64_t t) const;

  // The running total: t × N + D ÷ 2 = position × D + remainder.
  struct Total {
    std::uint64_t position = 0;
    std::uint64_t remainder = 0;
  };
  Total start() const { return {0, denominator_ / 2}; }
  // The total after `t` recording samples.
  Total at(std::uint64_t t) const;
  // Adds a pulse of `length` recording samples to `total`.
  void advance(Total& total, std::uint32_t length) const;

 private:
  std::uint64_t numerator_;
  std::uint64_t denominator_;
  // length × N as whole D's and the rest, for the one-byte lengths that nearly all are.
  std::array<std::uint64_t, 256> whole_;
  std::array<std::uint64_t, 256> rest_;
};

// The recording's pulses in output samples, decoded in order from the stored bytes.
class CswDecoder {
 public:
  CswDecoder(CswPulseReader reader, std::shared_ptr<const CswEdgeClock> clock, bool start_level)
      : reader_(std::move(reader)), clock_(std::move(clock)), start_level_(start_level) {
    restart();
  }
  void restart();
  std::uint64_t decode(std::span<PulseShape> out);
  const CswEdgeClock& clock() const { return *clock_; }

 private:
  CswPulseReader reader_;
  std::shared_ptr<const CswEdgeClock> clock_;
  bool start_level_;
  CswEdgeClock::Total total_;
  bool level_ = false;      // of the next pulse
  bool exhausted_ = false;  // the reader gave its last pulse, or failed
};

using CswPulses = SequentialPulses<CswDecoder>;

class CswWaveform final : public PulseTrainWaveform<CswWaveform, CswPulses> {
 public:
  // `decoded` is what a pass over `pulses` found; the pulses must decode without error.
  CswWaveform(ConfigRef config, std::uint32_t recording_rate, CswCompression compression,
              DataPayload pulses, CswSummary decoded, bool start_level);

  // The output samples up to the last edge.
  std::optional<Duration> duration() const override;
  // Decodes on from the current pulse, or from the first when the position is behind it.
  SeekResult seek_to(Duration position) override;
  // "CSWWaveform:    " pulse (from 0, width 6) " / " pulses (width 6) " pulses".
  std::string text() const override;
  // One cell per pulse from the current one, a second for a long pulse.
  std::size_t picture_cells(std::span<PictureCell> out) const override;

 private:
  std::uint64_t total_samples_;
  std::uint32_t short_pulse_;  // samples: pulses shorter than twice this draw one cell
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_CSW_WAVEFORM_H_
