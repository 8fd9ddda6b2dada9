// The pulses of a PZX pulse, data or pause block. Every edge goes to the output sample
// nearest to its place on the 3.5 MHz clock (the running total of T-states, as a CSW
// recording at that rate), so rounding never adds up over a block.
#ifndef ZARVEL_WAVEFORM_PZX_WAVEFORM_H_
#define ZARVEL_WAVEFORM_PZX_WAVEFORM_H_

#include <cstdint>
#include <memory>
#include <span>

#include "record/pzx_pulses.h"
#include "waveform/csw_waveform.h"
#include "waveform/pulse_train.h"
#include "waveform/sequential_pulses.h"
#include "waveform/waveform.h"

namespace zarvel {

// The block's pulses in output samples, in order.
class PzxDecoder {
 public:
  PzxDecoder(std::shared_ptr<const PzxPulses> pulses, std::shared_ptr<const CswEdgeClock> clock);
  void restart();
  std::uint64_t decode(std::span<PulseShape> out);
  // Stands before the pulse that holds output sample `target`, or a little before it:
  // whole runs, pulses of a run and bytes of data are skipped, not walked.
  PzxMark place_near(std::uint64_t target);
  const CswEdgeClock& clock() const { return *clock_; }
  // The played bit that pulse `offset` of the last batch decoded belongs to (as the cursor's
  // `bit` tells it).
  std::uint64_t bit_in_batch(std::size_t offset) const;

 private:
  PzxPulseCursor cursor_;
  PzxPulseCursor batch_start_;  // where the last batch began
  std::shared_ptr<const CswEdgeClock> clock_;
  bool start_level_;
  CswEdgeClock::Total total_;
  bool level_ = false;  // of the next pulse
};

using PzxTrainPulses = SequentialPulses<PzxDecoder>;

class PzxWaveform final : public PulseTrainWaveform<PzxWaveform, PzxTrainPulses> {
 public:
  PzxWaveform(ConfigRef config, std::shared_ptr<const PzxPulses> pulses);

  // The output samples up to the last edge.
  std::optional<Duration> duration() const override;
  // Skips whole runs and data bytes, then walks the pulses of one run or byte.
  SeekResult seek_to(Duration position) override;
  // "PZXWaveform:    " pulse (from 0, width 6) " / " pulses (width 6) " pulses".
  std::string text() const override;
  // One cell per pulse from the current one, a second for a long pulse.
  std::size_t picture_cells(std::span<PictureCell> out) const override;
  // For a data block: the byte holding the bit of the current pulse; past the bits (the tail,
  // the end) the byte and bit just after them.
  std::optional<DataView> data_view() const override;

 private:
  std::shared_ptr<const PzxPulses> pulses_;
  std::uint64_t total_samples_;
  std::uint32_t short_pulse_;  // samples: pulses shorter than twice this draw one cell
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_PZX_WAVEFORM_H_
