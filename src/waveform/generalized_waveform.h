// One stream of a generalized data block: its symbols in order, each the pulses of its table
// entry, the first pulse of each starting as the symbol says.
#ifndef ZARVEL_WAVEFORM_GENERALIZED_WAVEFORM_H_
#define ZARVEL_WAVEFORM_GENERALIZED_WAVEFORM_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "record/generalized_data.h"
#include "waveform/pulse_train.h"
#include "waveform/sequential_pulses.h"
#include "waveform/waveform.h"

namespace zarvel {

// Per table symbol: its pulses in samples, and their sum.
struct GeneralizedSymbolSamples {
  std::vector<std::vector<std::uint32_t>> pulses;
  std::vector<std::uint64_t> totals;
};

// Gives a stream's pulses: walks the runs or the packed symbols, skipping symbols without
// pulses.
class GeneralizedDecoder {
 public:
  GeneralizedDecoder(std::shared_ptr<const SymbolStream> stream,
                     std::shared_ptr<const GeneralizedSymbolSamples> samples, bool before)
      : stream_(std::move(stream)), samples_(std::move(samples)), before_(before) {
    restart();
  }
  void restart();
  PulseShape next();
  // Stands before symbol `symbols` of the stream (repetition `repetition` of run `run` for
  // runs), the level before it being `level`.
  void place(std::uint64_t symbols, std::size_t run, std::uint32_t repetition, bool level);
  // The symbol (from 0 in the stream) of the pulse last given.
  std::uint64_t symbol_index() const { return loaded_ == 0 ? 0 : loaded_ - 1; }

 private:
  void load_next_symbol();

  std::shared_ptr<const SymbolStream> stream_;
  std::shared_ptr<const GeneralizedSymbolSamples> samples_;
  bool before_;
  std::uint64_t loaded_ = 0;      // symbols of the stream loaded so far
  std::size_t run_ = 0;           // Runs: the run the next symbol comes from,
  std::uint32_t repetition_ = 0;  // and how many of its repetitions were loaded
  const std::vector<std::uint32_t>* symbol_samples_ = nullptr;  // of the loaded symbol
  SymbolStart symbol_start_ = SymbolStart::Edge;
  std::size_t pulse_ = 0;  // pulses of the loaded symbol given
  bool level_ = false;     // of the pulse last given
};

using GeneralizedPulses = SequentialPulses<GeneralizedDecoder>;

class GeneralizedWaveform final
    : public PulseTrainWaveform<GeneralizedWaveform, GeneralizedPulses> {
 public:
  // `before` is the level before the first pulse (the opposite of the block's start level).
  GeneralizedWaveform(ConfigRef config, std::shared_ptr<const SymbolStream> stream, bool before);

  // The sum of every played pulse's duration.
  std::optional<Duration> duration() const override;
  // Skips whole runs and symbols by their sample totals, then walks the pulses of one symbol:
  // the cost does not grow with the pulses before the position.
  SeekResult seek_to(Duration position) override;
  // "GeneralizedWaveform: " pulse (from 0, width 6) " / " pulses (width 6) " pulses (" then
  // "pilot/sync" or "data" ")".
  std::string text() const override;
  // One cell per pulse from the current one, a second for a long pulse.
  std::size_t picture_cells(std::span<PictureCell> out) const override;
  // For the data stream: the byte holding the current symbol's first bit.
  std::optional<DataView> data_view() const override;

 private:
  GeneralizedWaveform(ConfigRef config, std::shared_ptr<const SymbolStream> stream,
                      std::shared_ptr<const GeneralizedSymbolSamples> samples, bool before);

  std::shared_ptr<const SymbolStream> stream_;
  std::shared_ptr<const GeneralizedSymbolSamples> samples_;
  bool before_;
  std::uint64_t total_samples_ = 0;
  std::uint32_t short_pulse_;  // samples: pulses this long or shorter draw one cell
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_GENERALIZED_WAVEFORM_H_
