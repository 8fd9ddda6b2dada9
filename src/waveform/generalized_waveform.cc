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

// Groups of more pulses than this would make the table too big for the cache.
constexpr std::uint32_t kMostGroupPulses = 16;

constexpr std::uint32_t in_whole_copies(std::uint32_t pulses, std::uint32_t copy) {
  return (pulses + copy - 1) / copy * copy;
}

// The groups of a stream of `bits`-bit symbols, when each fits.
void add_groups(SymbolSamples& samples, unsigned bits) {
  if (bits != 1 && bits != 2) return;
  const unsigned per_group = 4 / bits;
  std::uint32_t widest = 0;
  for (const SymbolSamples::Symbol& symbol : samples.symbols) {
    widest = std::max(widest, symbol.count);
  }
  if (widest == 0 || widest * per_group > kMostGroupPulses) return;
  for (unsigned nibble = 0; nibble < 16; ++nibble) {
    for (const bool before : {false, true}) {
      SymbolSamples::Group& group = samples.groups.emplace_back();
      group.first = static_cast<std::uint32_t>(samples.group_shapes.size());
      bool level = before;
      for (unsigned k = 0; k < per_group; ++k) {
        const unsigned index = (nibble >> (4 - bits * (k + 1))) & ((1u << bits) - 1);
        // A value past the table never comes from a stream that was read.
        if (index >= samples.symbols.size()) continue;
        const SymbolSamples::Symbol& symbol = samples.symbols[index];
        const PulseShape* shapes = samples.shapes.data() + symbol.first[level];
        samples.group_shapes.insert(samples.group_shapes.end(), shapes, shapes + symbol.count);
        group.count += symbol.count;
        group.total += symbol.total;
        level = (level && symbol.keep) != symbol.flip;
      }
      group.after = level;
      samples.group_room =
          std::max(samples.group_room, in_whole_copies(group.count, SymbolSamples::kGroupCopy));
    }
  }
  samples.group_shapes.resize(samples.group_shapes.size() + SymbolSamples::kGroupCopy - 1);
}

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
    samples->room = std::max(samples->room, in_whole_copies(flat.count, SymbolSamples::kCopy));
  }
  samples->shapes.resize(samples->shapes.size() + SymbolSamples::kCopy - 1);
  if (stream.kind == SymbolStream::Kind::Packed) add_groups(*samples, stream.bits);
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

// The pulses the train walks: none when they all round to no sample at this rate. A table of
// one symbol takes no bits, so a few bytes can declare billions of such pulses, and walking
// them one by one would hang the player for nothing heard.
std::uint64_t pulses_to_walk(const SymbolStream& stream, const SymbolSamples& samples) {
  return stream_samples(stream, samples) == 0 ? 0 : stream.pulse_count;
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

std::uint8_t GeneralizedDecoder::next_run_symbol(Position& at) const {
  const std::vector<SymbolRun>& runs = stream_->runs;
  // The rest of a run is passed over at once when its symbol has no pulses.
  for (;;) {
    const SymbolRun& run = runs[at.run];
    if (at.repetition < run.repetitions && samples_->symbols[run.symbol].count > 0) break;
    at.loaded += run.repetitions - std::min<std::uint32_t>(at.repetition, run.repetitions);
    ++at.run;
    at.repetition = 0;
  }
  ++at.repetition;
  ++at.loaded;
  return runs[at.run].symbol;
}

std::uint64_t GeneralizedDecoder::decode(std::span<PulseShape> out) {
  batch_start_ = at_;
  const SymbolStream& stream = *stream_;
  if (stream.kind == SymbolStream::Kind::Runs) {
    return decode_symbols(out, [this](Position& at) { return next_run_symbol(at); });
  }
  switch (stream.bits) {
    case 1:
      return decode_within_bytes<1>(out);
    case 2:
      return decode_within_bytes<2>(out);
    case 4:
      return decode_within_bytes<4>(out);
    case 8:
      return decode_within_bytes<8>(out);
    default:
      return decode_symbols(out, [bytes = stream.packed.bytes(), bits = stream.bits](Position& at) {
        return packed_symbol_in(bytes, bits, at.loaded++);
      });
  }
}

template <unsigned Bits>
std::uint64_t GeneralizedDecoder::decode_within_bytes(std::span<PulseShape> out) {
  // Symbols of 1, 2, 4 or 8 bits never reach into the next byte.
  const std::uint8_t* packed = stream_->packed.bytes().data();
  const auto next_symbol = [packed](Position& at) {
    const std::uint64_t offset = at.loaded++ * Bits;
    return static_cast<std::uint8_t>((packed[offset / 8] >> (8 - Bits - offset % 8)) &
                                     ((1u << Bits) - 1));
  };
  if constexpr (Bits <= 2) {
    if (!samples_->groups.empty()) {
      return decode_symbols<4 / Bits>(out, next_symbol, [packed](Position& at) {
        const std::uint64_t offset = at.loaded * Bits;
        at.loaded += 4 / Bits;
        return (packed[offset / 8] >> (4 - offset % 8)) & 15u;
      });
    }
  }
  return decode_symbols(out, next_symbol);
}

template <unsigned PerGroup, typename NextSymbol, typename NextGroup>
std::uint64_t GeneralizedDecoder::decode_symbols(std::span<PulseShape> out, NextSymbol next_symbol,
                                                 NextGroup next_group) {
  // Worked on in locals: the stores into `out` would otherwise make the compiler reload them.
  const SymbolSamples& table = *samples_;
  const SymbolSamples::Symbol* symbols = table.symbols.data();
  const PulseShape* shapes = table.shapes.data();
  PulseShape* to = out.data();
  const std::size_t size = out.size();
  Position at = at_;
  std::size_t n = 0;
  std::uint64_t samples = 0;
  // What is left of the loaded symbol, as much as there is room for.
  const auto rest_of_symbol = [&] {
    const std::size_t take = std::min<std::size_t>(at.count - at.pulse, size - n);
    for (std::size_t i = 0; i < take; ++i) {
      to[n + i] = at.shapes[at.pulse + i];
      samples += to[n + i].samples;
    }
    n += take;
    at.pulse += static_cast<std::uint32_t>(take);
    at.level = at.shapes[at.pulse - 1].level;
  };
  // Writes `count` pulses from `from` `Copy` at a time, spare ones included: those past the
  // last pulse are written over by what comes next.
  const auto copy = [&]<std::uint32_t Copy>(const PulseShape* from, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; i += Copy) {
      std::memcpy(to + n + i, from + i, Copy * sizeof(PulseShape));
    }
  };
  // A whole symbol, while the widest fits. What the copies do not write is read before them:
  // the compiler takes a copy as writing anywhere.
  const std::size_t room = table.room;
  const auto whole_symbol = [&] {
    const SymbolSamples::Symbol& symbol = symbols[next_symbol(at)];
    const std::uint32_t count = symbol.count;
    const std::uint64_t total = symbol.total;
    const PulseShape* from = shapes + symbol.first[at.level];
    // The level after it comes from its level change rather than from the pulses just
    // written, which would chain every symbol to the stores before it.
    at.level = (at.level && symbol.keep) != symbol.flip;
    copy.template operator()<SymbolSamples::kCopy>(from, count);
    n += count;
    samples += total;
  };
  if (at.pulse < at.count) rest_of_symbol();
  if constexpr (PerGroup > 0) {
    while (at.loaded % PerGroup != 0 && size - n >= room) whole_symbol();
    if (at.loaded % PerGroup == 0) {
      const SymbolSamples::Group* groups = table.groups.data();
      const PulseShape* group_shapes = table.group_shapes.data();
      const std::size_t group_room = table.group_room;
      // With a group's room of pulses still to give, the stream holds every symbol of the
      // next group: fewer symbols would give fewer pulses.
      while (size - n >= group_room) {
        const SymbolSamples::Group& group = groups[next_group(at) * 2 + at.level];
        const std::uint32_t count = group.count;
        const std::uint64_t total = group.total;
        const PulseShape* from = group_shapes + group.first;
        at.level = group.after;
        copy.template operator()<SymbolSamples::kGroupCopy>(from, count);
        n += count;
        samples += total;
      }
    }
  }
  while (size - n >= room) whole_symbol();
  // The last few exactly; one that does not fit is finished in the next batch.
  while (n < size) {
    const SymbolSamples::Symbol& symbol = symbols[next_symbol(at)];
    if (symbol.count <= size - n) {
      std::copy_n(shapes + symbol.first[at.level], symbol.count, to + n);
      n += symbol.count;
      samples += symbol.total;
      at.level = (at.level && symbol.keep) != symbol.flip;
    } else {
      at.shapes = shapes + symbol.first[at.level];
      at.count = symbol.count;
      at.pulse = 0;
      rest_of_symbol();
    }
  }
  at_ = at;
  return samples;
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
                                         std::shared_ptr<const SymbolSamples> samples, bool before)
    : PulseTrainWaveform(config, GeneralizedPulses(GeneralizedDecoder(stream, samples, before),
                                                   pulses_to_walk(*stream, *samples))),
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
                     stream_->pulse_count,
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
