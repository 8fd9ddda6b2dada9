// One stream of a generalized data block: its symbols in order, each the pulses of its table
// entry, the first pulse of each starting as the symbol says.
#ifndef ZARVEL_WAVEFORM_GENERALIZED_WAVEFORM_H_
#define ZARVEL_WAVEFORM_GENERALIZED_WAVEFORM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "record/generalized_data.h"
#include "waveform/pulse_train.h"
#include "waveform/sequential_pulses.h"
#include "waveform/waveform.h"

namespace zarvel {

// The symbol table in samples, laid out flat for playing: each symbol's pulses as they sound
// after a low level and after a high one, so a symbol is played by copying its pulses.
struct GeneralizedSymbolSamples {
  // Pulses are copied this many at a time, whole copies even past a symbol's last pulse:
  // `shapes` ends with spare ones, so every copy reads inside it.
  static constexpr std::uint32_t kCopy = 2;
  static constexpr std::uint32_t kGroupCopy = 4;  // the same for `group_shapes`

  struct Symbol {
    std::uint32_t count = 0;                  // its pulses
    std::uint64_t total = 0;                  // samples of all its pulses
    std::array<std::uint32_t, 2> first = {};  // its first pulse in `shapes`, by level before
    // The level after it is (level before && keep) != flip.
    bool keep = true;
    bool flip = false;
  };
  std::vector<Symbol> symbols;
  std::vector<PulseShape> shapes;
  std::uint32_t room = 0;  // the most pulses a symbol's copies write: its count in whole copies

  // Streams of 1- or 2-bit symbols of few pulses are also played four bits at a time: a group
  // is the symbols of one nibble, their pulses one after another.
  struct Group {
    std::uint32_t first = 0;  // its first pulse in `group_shapes`
    std::uint32_t count = 0;  // its pulses
    std::uint64_t total = 0;  // samples of all its pulses
    bool after = false;       // the level after it
  };
  std::vector<Group> groups;  // by nibble × 2 + level before; empty when not played by groups
  std::vector<PulseShape> group_shapes;  // with spare ones at the end, as `shapes`
  std::uint32_t group_room = 0;          // as `room`, for a group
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
  std::uint64_t decode(std::span<PulseShape> out);
  // Stands before symbol `symbols` of the stream (repetition `repetition` of run `run` for
  // runs), the level before it being `level`.
  void place(std::uint64_t symbols, std::size_t run, std::uint32_t repetition, bool level);
  // The symbol (from 0 in the stream) of pulse `offset` of the last batch decoded.
  std::uint64_t symbol_in_batch(std::size_t offset) const;

 private:
  struct Position {
    std::uint64_t loaded = 0;            // symbols of the stream loaded so far
    std::size_t run = 0;                 // Runs: the run the next symbol comes from,
    std::uint32_t repetition = 0;        // and how many of its repetitions were loaded
    std::uint32_t pulse = 0;             // pulses of the loaded symbol given,
    std::uint32_t count = 0;             // of its count
    const PulseShape* shapes = nullptr;  // the loaded symbol's, after the level before it
    bool level = false;                  // of the pulse last given
  };

  // Fills `out` with the symbols `next_symbol(position)` gives in turn (moving the position
  // past each); returns their samples. With groups of `PerGroup` symbols, `next_group` gives
  // the nibble of the next ones, from a position at the start of one.
  template <unsigned PerGroup = 0, typename NextSymbol, typename NextGroup = std::nullptr_t>
  std::uint64_t decode_symbols(std::span<PulseShape> out, NextSymbol next_symbol,
                               NextGroup next_group = nullptr);
  // Packed symbols of `Bits` bits: a shift and a mask each, by groups where there are groups.
  template <unsigned Bits>
  std::uint64_t decode_within_bytes(std::span<PulseShape> out);
  // The next symbol with pulses, from the runs.
  std::uint8_t next_run_symbol(Position& at) const;

  std::shared_ptr<const SymbolStream> stream_;
  std::shared_ptr<const GeneralizedSymbolSamples> samples_;
  bool before_;
  Position at_;
  Position batch_start_;  // where the last batch began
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
