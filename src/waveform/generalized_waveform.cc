#include "waveform/generalized_waveform.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "waveform/timing.h"

namespace zarvel {
namespace {

using SymbolSamples = GeneralizedSymbolSamples;

std::shared_ptr<const SymbolSamples> symbol_samples(const Config& config,
                                                    const SymbolStream& stream) {
  auto samples = std::make_shared<SymbolSamples>();
  for (const GeneralizedSymbol& symbol : stream.table) {
    std::vector<std::uint32_t>& pulses = samples->pulses.emplace_back();
    std::uint64_t total = 0;
    for (const std::uint16_t length : symbol.pulses) {
      pulses.push_back(pulse_samples(config, length));
      total += pulses.back();
    }
    samples->totals.push_back(total);
  }
  return samples;
}

// Samples of the whole stream: each symbol's total times its uses.
std::uint64_t stream_samples(const SymbolStream& stream, const SymbolSamples& samples) {
  std::uint64_t total = 0;
  for (std::size_t s = 0; s < samples.totals.size(); ++s) total += samples.totals[s] * stream.uses[s];
  return total;
}

// The pulses of a ROM 0 bit: shorter than twice this draws one cell.
constexpr std::uint16_t kShortPulse = 855;

}  // namespace

void GeneralizedDecoder::restart() {
  loaded_ = 0;
  run_ = 0;
  repetition_ = 0;
  symbol_samples_ = nullptr;
  pulse_ = 0;
  level_ = before_;
}

void GeneralizedDecoder::place(std::uint64_t symbols, std::size_t run,
                                         std::uint32_t repetition, bool level) {
  loaded_ = symbols;
  run_ = run;
  repetition_ = repetition;
  symbol_samples_ = nullptr;
  pulse_ = 0;
  level_ = level;
}

void GeneralizedDecoder::load_next_symbol() {
  const SymbolStream& stream = *stream_;
  std::uint8_t symbol = 0;
  if (stream.kind == SymbolStream::Kind::Runs) {
    // The rest of a run is passed over at once when its symbol has no pulses.
    for (;;) {
      const SymbolRun& run = stream.runs[run_];
      if (repetition_ < run.repetitions && !samples_->pulses[run.symbol].empty()) break;
      loaded_ += run.repetitions - std::min<std::uint32_t>(repetition_, run.repetitions);
      ++run_;
      repetition_ = 0;
    }
    symbol = stream.runs[run_].symbol;
    ++repetition_;
  } else {
    symbol = stream.packed_symbol(loaded_);
  }
  ++loaded_;
  symbol_samples_ = &samples_->pulses[symbol];
  symbol_start_ = stream.table[symbol].start;
  pulse_ = 0;
}

PulseShape GeneralizedDecoder::next() {
  while (symbol_samples_ == nullptr || pulse_ >= symbol_samples_->size()) load_next_symbol();
  if (pulse_ > 0) {
    level_ = !level_;
  } else {
    switch (symbol_start_) {
      case SymbolStart::Edge:
        level_ = !level_;
        break;
      case SymbolStart::NoEdge:
        break;
      case SymbolStart::Low:
        level_ = false;
        break;
      case SymbolStart::High:
        level_ = true;
        break;
    }
  }
  return {(*symbol_samples_)[pulse_++], level_};
}

GeneralizedWaveform::GeneralizedWaveform(ConfigRef config,
                                         std::shared_ptr<const SymbolStream> stream, bool before)
    : GeneralizedWaveform(config, stream, symbol_samples(*config, *stream), before) {}

GeneralizedWaveform::GeneralizedWaveform(ConfigRef config,
                                         std::shared_ptr<const SymbolStream> stream,
                                         std::shared_ptr<const SymbolSamples> samples,
                                         bool before)
    : PulseTrainWaveform(config, GeneralizedPulses(GeneralizedDecoder(stream, samples, before),
                                                   stream->pulse_count)),
      stream_(std::move(stream)),
      samples_(std::move(samples)),
      before_(before),
      total_samples_(stream_samples(*stream_, *samples_)),
      short_pulse_(pulse_samples(*this->config(), kShortPulse)) {}

std::optional<Duration> GeneralizedWaveform::duration() const {
  return samples_duration(*config(), total_samples_);
}

SeekResult GeneralizedWaveform::seek_to(Duration position) {
  const std::uint64_t target = sample_at(*config(), position);
  if (target >= total_samples_) {
    train_.finish();
    return {};
  }
  const SymbolStream& stream = *stream_;
  // What the symbols before the landing one add up to.
  std::uint64_t samples = 0;
  std::uint64_t pulses = 0;
  std::uint64_t symbols = 0;
  bool level = before_;
  // Takes `count` of `symbol` whole if the target lies past them, else as many as lie before
  // it; true when the target is within the symbols offered.
  const auto take = [&](std::uint8_t symbol, std::uint64_t count) {
    const std::uint64_t each = samples_->totals[symbol];
    const bool lands = each > 0 && (target - samples) / each < count;
    const std::uint64_t taken = lands ? (target - samples) / each : count;
    samples += taken * each;
    pulses += taken * stream.table[symbol].pulses.size();
    symbols += taken;
    level = level_change(stream.table[symbol]).repeated(taken).after(level);
    return std::pair(lands, taken);
  };
  GeneralizedDecoder& decoder = train_.pulses().decoder();
  if (stream.kind == SymbolStream::Kind::Runs) {
    for (std::size_t run = 0; run < stream.runs.size(); ++run) {
      const auto [lands, taken] = take(stream.runs[run].symbol, stream.runs[run].repetitions);
      if (lands) {
        decoder.place(symbols, run, static_cast<std::uint32_t>(taken), level);
        break;
      }
    }
  } else if (stream.bits == 0) {
    take(0, stream.symbol_count);
    decoder.place(symbols, 0, 0, level);
  } else {
    for (std::uint64_t i = 0; i < stream.symbol_count; ++i) {
      if (take(stream.packed_symbol(i), 1).first) break;
    }
    decoder.place(symbols, 0, 0, level);
  }
  train_.pulses().place(pulses, samples);
  train_.land(pulses, samples, target);
  return {};
}

std::string GeneralizedWaveform::text() const {
  return fmt::format("GeneralizedWaveform: {:>6} / {:>6} pulses ({})", train_.index(),
                     train_.pulses().count(),
                     stream_->kind == SymbolStream::Kind::Runs ? "pilot/sync" : "data");
}

std::size_t GeneralizedWaveform::picture_cells(std::span<PictureCell> out) const {
  return pulse_cells_in_order(train_.pulses(), train_.index(), short_pulse_, out);
}

std::optional<DataView> GeneralizedWaveform::data_view() const {
  if (stream_->kind != SymbolStream::Kind::Packed) return std::nullopt;
  std::uint64_t symbol = stream_->symbol_count;
  if (!train_.at_end()) {
    train_.pulses().pulse(train_.index());
    symbol = train_.pulses().decoder().symbol_index();
  }
  const std::uint64_t bit = symbol * stream_->bits;
  return DataView{stream_->packed, bit / 8, static_cast<std::uint8_t>(bit % 8)};
}

}  // namespace zarvel
