#include "waveform/generalized_waveform.h"

#include <algorithm>
#include <array>
#include <cstring>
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
    SymbolSamples::Symbol& flat = samples->symbols.emplace_back();
    flat.count = static_cast<std::uint32_t>(symbol.pulses.size());
    for (const bool before : {false, true}) {
      flat.first[before] = static_cast<std::uint32_t>(samples->shapes.size());
      bool level = before;
      for (std::size_t i = 0; i < symbol.pulses.size(); ++i) {
        // Every pulse after the first starts with an edge; the first as the symbol says.
        if (i > 0 || symbol.start == SymbolStart::Edge) {
          level = !level;
        } else if (symbol.start != SymbolStart::NoEdge) {
          level = symbol.start == SymbolStart::High;
        }
        samples->shapes.push_back({pulse_samples(config, symbol.pulses[i]), level});
      }
    }
    for (std::uint32_t i = 0; i < flat.count; ++i) {
      flat.total += samples->shapes[flat.first[0] + i].samples;
    }
    const LevelChange change = level_change(symbol);
    flat.keep = !change.constant;
    flat.flip = change.value;
  }
  return samples;
}

// Samples of the whole stream: each symbol's total times its uses.
std::uint64_t stream_samples(const SymbolStream& stream, const SymbolSamples& samples) {
  std::uint64_t total = 0;
  for (std::size_t s = 0; s < samples.symbols.size(); ++s) {
    total += samples.symbols[s].total * stream.uses[s];
  }
  return total;
}

// The pulses of a ROM 0 bit: shorter than twice this draws one cell.
constexpr std::uint16_t kShortPulse = 855;

}  // namespace

void GeneralizedDecoder::restart() { place(0, 0, 0, before_); }

void GeneralizedDecoder::place(std::uint64_t symbols, std::size_t run, std::uint32_t repetition,
                               bool level) {
  at_ = Position{};
  at_.loaded = symbols;
  at_.run = run;
  at_.repetition = repetition;
  at_.level = level;
}

std::uint8_t GeneralizedDecoder::next_run_symbol() {
  const std::vector<SymbolRun>& runs = stream_->runs;
  // The rest of a run is passed over at once when its symbol has no pulses.
  for (;;) {
    const SymbolRun& run = runs[at_.run];
    if (at_.repetition < run.repetitions && samples_->symbols[run.symbol].count > 0) break;
    at_.loaded += run.repetitions - std::min<std::uint32_t>(at_.repetition, run.repetitions);
    ++at_.run;
    at_.repetition = 0;
  }
  ++at_.repetition;
  return runs[at_.run].symbol;
}

void GeneralizedDecoder::decode(std::span<PulseShape> out) {
  batch_start_ = at_;
  const SymbolStream& stream = *stream_;
  const bool runs = stream.kind == SymbolStream::Kind::Runs;
  // Worked on in locals: the stores into `out` would otherwise make the compiler reload them.
  const std::span<const std::uint8_t> packed = stream.packed.bytes();
  const unsigned bits = stream.bits;
  // Symbols of 1, 2, 4 or 8 bits never reach into the next byte.
  const bool within_bytes = !runs && bits != 0 && 8 % bits == 0;
  const SymbolSamples::Symbol* symbols = samples_->symbols.data();
  const PulseShape* shapes = samples_->shapes.data();
  Position at = at_;
  std::size_t n = 0;
  while (n < out.size()) {
    if (at.pulse < at.count) {
      // What is left of a symbol that did not fit: as much as there is room for.
      const std::size_t take = std::min<std::size_t>(at.count - at.pulse, out.size() - n);
      for (std::size_t i = 0; i < take; ++i) out[n + i] = at.shapes[at.pulse + i];
      n += take;
      at.pulse += static_cast<std::uint32_t>(take);
      at.level = at.shapes[at.pulse - 1].level;
      continue;
    }
    std::uint8_t symbol = 0;
    if (within_bytes) {
      const std::uint64_t offset = at.loaded * bits;
      symbol = static_cast<std::uint8_t>((packed[offset / 8] >> (8 - bits - offset % 8)) &
                                         ((1u << bits) - 1));
    } else if (runs) {
      at_ = at;
      symbol = next_run_symbol();
      at = at_;
    } else {
      symbol = packed_symbol_in(packed, stream.bits, at.loaded);
    }
    ++at.loaded;
    const SymbolSamples::Symbol& loaded = symbols[symbol];
    at.shapes = shapes + loaded.first[at.level];
    at.count = loaded.count;
    at.pulse = 0;
    if (at.count <= out.size() - n) {
      // Whole shapes, padding included: one move each rather than one per field.
      for (std::size_t i = 0; i < at.count; ++i) {
        std::memcpy(&out[n + i], &at.shapes[i], sizeof(PulseShape));
      }
      n += at.count;
      at.pulse = at.count;
      // The level after it comes from its level change rather than from the pulses just
      // written, which would chain every symbol to the stores before it.
      at.level = (at.level && loaded.keep) != loaded.flip;
    }
  }
  at_ = at;
}

std::uint64_t GeneralizedDecoder::symbol_in_batch(std::size_t offset) const {
  // Decodes the batch again up to that pulse, from where it began.
  GeneralizedDecoder again = *this;
  again.at_ = batch_start_;
  std::array<PulseShape, 1> pulse;
  for (std::size_t i = 0; i <= offset; ++i) again.decode(pulse);
  return again.at_.loaded == 0 ? 0 : again.at_.loaded - 1;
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
    const std::uint64_t each = samples_->symbols[symbol].total;
    const bool lands = each > 0 && (target - samples) / each < count;
    const std::uint64_t taken = lands ? (target - samples) / each : count;
    samples += taken * each;
    pulses += taken * samples_->symbols[symbol].count;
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
    const GeneralizedPulses& pulses = train_.pulses();
    pulses.pulse(train_.index());
    symbol = pulses.decoder().symbol_in_batch(
        static_cast<std::size_t>(train_.index() - pulses.batch_first()));
  }
  const std::uint64_t bit = symbol * stream_->bits;
  return DataView{stream_->packed, bit / 8, static_cast<std::uint8_t>(bit % 8)};
}

}  // namespace zarvel
