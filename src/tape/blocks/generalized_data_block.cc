/*
 * Reads a block of two symbol streams, a pilot stream of runs and a data stream of packed bits,
 * and plays them as pulses followed by a low pause. The reader charges each part to a budget of
 * the block's stated length before reading it, so an excessive count fails before its bytes are
 * requested, and nothing may be left over at the end. Both streams are summarised once they are
 * checked. The waveforms and the end level then carry a level through the pilot's change and the
 * data's change, in that order.
 */
#include "tape/blocks/generalized_data_block.h"

#include <bit>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "record/budget.h"
#include "record/record_reader.h"
#include "tape/blocks/data_block_details.h"
#include "waveform/generalized_waveform.h"
#include "waveform/pause_waveform.h"

namespace zarvel {
namespace {

// A table size byte: 0 stands for 256.
unsigned table_size(std::uint8_t byte) { return byte == 0 ? 256 : byte; }

// Bits of a packed symbol for a table of `size` symbols: ceil(log2(size)).
std::uint8_t symbol_bits(unsigned size) {
  // A table of 5 gives bit_width(4), 3 bits; 256 gives 8. A table of one symbol gives 0, so its
  // stream takes no bytes.
  return static_cast<std::uint8_t>(std::bit_width(size - 1));
}

// Every symbol takes the same space, a flags byte and `max_pulses` words, so all the words are
// read before the unused ones are dropped.
ReadResult<std::vector<GeneralizedSymbol>> read_symbol_table(TapeReader& reader, unsigned size,
                                                             std::uint8_t max_pulses) {
  RecordReader record(reader, "SymbolTable");
  std::vector<GeneralizedSymbol> table(size);
  for (GeneralizedSymbol& symbol : table) {
    std::uint8_t flags = 0;
    if (!record.field("flags", reader.read_u8(), flags) ||
        !record.field("pulses", reader.read_u16s(max_pulses), symbol.pulses)) {
      return record.failure();
    }
    // Only the two low bits choose how the symbol starts; the others are dropped.
    symbol.start = static_cast<SymbolStart>(flags & 3);
    // A 0 ends the symbol: the entries after it are not pulses.
    for (std::size_t i = 0; i < symbol.pulses.size(); ++i) {
      // Words of 500, 0, 700 leave the single pulse 500; a leading 0 leaves a symbol without
      // pulses.
      if (symbol.pulses[i] == 0) {
        symbol.pulses.resize(i);
        break;
      }
    }
  }
  return table;
}

// `at` only serves the message: it is the index of a run in the pilot stream and of a symbol in
// the data stream.
ReadResult<void> symbol_in_table(unsigned symbol, std::size_t table, std::uint64_t at) {
  if (symbol < table) return {};
  return tl::unexpected(ReadError::damaged(
      fmt::format("symbol {} at {} is not in the table of {}", symbol, at, table)));
}

// A run is a symbol byte and a repeat count, low byte first: 01 80 0C is symbol 1 repeated 0x0C80,
// or 3200, times. The caller reads three bytes per run, so the division leaves no remainder.
ReadResult<std::vector<SymbolRun>> parse_runs(const std::vector<std::uint8_t>& bytes,
                                              std::size_t table) {
  std::vector<SymbolRun> runs(bytes.size() / 3);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i].symbol = bytes[3 * i];
    runs[i].repetitions = static_cast<std::uint16_t>(bytes[3 * i + 1] | bytes[3 * i + 2] << 8);
    if (auto in_table = symbol_in_table(runs[i].symbol, table, i); !in_table) {
      return tl::unexpected(std::move(in_table.error()));
    }
  }
  return runs;
}

ReadResult<void> packed_in_table(const SymbolStream& stream) {
  // When the table has an entry for every value the bits can hold, no symbol can miss it and the
  // scan is skipped. Four symbols of 2 bits need no scan; five symbols of 3 bits do, since 5 to 7
  // have no entry.
  if ((1u << stream.bits) <= stream.table.size()) return {};
  for (std::uint64_t i = 0; i < stream.symbol_count; ++i) {
    if (auto in_table = symbol_in_table(stream.packed_symbol(i), stream.table.size(), i);
        !in_table) {
      return in_table;
    }
  }
  return {};
}

ReadResult<void> length_matches(std::uint32_t block_length, const Budget& budget) {
  // Bytes left in the budget belong to no part. With a length of 100 and 4 left, the message says
  // the parts take 96.
  if (budget.left() == 0) return {};
  return tl::unexpected(
      ReadError::damaged(fmt::format("the block is {} bytes long, its parts take {}", block_length,
                                     block_length - budget.left())));
}

}  // namespace

ReadResult<GeneralizedDataBlock> read_GeneralizedDataBlock(TapeReader& reader) {
  RecordReader record(reader, "GeneralizedDataBlock");
  GeneralizedDataBlock block;
  auto pilot = std::make_shared<SymbolStream>();
  auto data = std::make_shared<SymbolStream>();
  pilot->kind = SymbolStream::Kind::Runs;
  data->kind = SymbolStream::Kind::Packed;
  std::uint32_t pilot_count = 0;
  std::uint32_t data_count = 0;
  std::uint8_t pilot_table = 0;
  std::uint8_t data_table = 0;
  if (!record.field("block_length", reader.read_u32(), block.block_length)) {
    return record.failure();
  }
  // The budget starts after the length field, which does not count itself. The fixed fields then
  // take 2 + 4 + 1 + 1 + 4 + 1 + 1 = 14 bytes.
  Budget budget(block.block_length);
  // The fixed fields: pause, counts, pulses per symbol, table sizes.
  if (!record.field("block_length", budget.take(14)) ||
      !record.field("pause", reader.read_u16(), block.pause) ||
      !record.field("pilot_symbol_count", reader.read_u32(), pilot_count) ||
      !record.field("max_pilot_pulses", reader.read_u8(), block.max_pilot_pulses) ||
      !record.field("pilot_table_size", reader.read_u8(), pilot_table) ||
      !record.field("data_symbol_count", reader.read_u32(), data_count) ||
      !record.field("max_data_pulses", reader.read_u8(), block.max_data_pulses) ||
      !record.field("data_table_size", reader.read_u8(), data_table)) {
    return record.failure();
  }
  // The sum is made in 64 bits: 2 symbols of at most 3 pulses take 2 * (1 + 6) = 14 bytes.
  const auto table_bytes = [](unsigned size, std::uint8_t max_pulses) {
    return static_cast<std::uint64_t>(size) * (1 + 2 * std::uint64_t{max_pulses});
  };
  // The count, not the table size byte, tells whether the stream is there, because a size of 0
  // means 256 symbols. The count is widened before it is tripled, as the product may not fit 32
  // bits.
  if (pilot_count > 0) {
    const unsigned size = table_size(pilot_table);
    std::vector<std::uint8_t> runs;
    if (!record.field("pilot_table", budget.take(table_bytes(size, block.max_pilot_pulses))) ||
        !record.field("pilot_table", read_symbol_table(reader, size, block.max_pilot_pulses),
                      pilot->table) ||
        !record.field("pilot_stream", budget.take(3 * std::uint64_t{pilot_count})) ||
        !record.field("pilot_stream", reader.read_bytes(3 * std::uint64_t{pilot_count}), runs) ||
        !record.field("pilot_stream", parse_runs(runs, size), pilot->runs)) {
      return record.failure();
    }
  }
  if (data_count > 0) {
    const unsigned size = table_size(data_table);
    data->bits = symbol_bits(size);
    data->symbol_count = data_count;
    // Rounds up to whole bytes: 3 symbols of 3 bits are 9 bits and take 2 bytes.
    const std::uint64_t stream_bytes = (data->bits * std::uint64_t{data_count} + 7) / 8;
    std::vector<std::uint8_t> bytes;
    if (!record.field("data_table", budget.take(table_bytes(size, block.max_data_pulses))) ||
        !record.field("data_table", read_symbol_table(reader, size, block.max_data_pulses),
                      data->table) ||
        !record.field("data_stream", budget.take(stream_bytes)) ||
        !record.field("data_stream", reader.read_bytes(stream_bytes), bytes)) {
      return record.failure();
    }
    data->packed = DataPayload(std::move(bytes), 8);
    // The check reads symbols through `packed` and `bits`, so both are set before it. It stops at
    // the symbol count, leaving any padding bits unchecked.
    if (!record.field("data_stream", packed_in_table(*data))) return record.failure();
  }
  if (!record.field("block_length", length_matches(block.block_length, budget))) {
    return record.failure();
  }
  // Summarising needs filled tables and streams, and has to happen here because the block holds
  // both streams as const.
  pilot->summarise();
  data->summarise();
  block.pilot = std::move(pilot);
  block.data = std::move(data);
  return block;
}

std::string block_text(const GeneralizedDataBlock& block) {
  const SymbolStream& pilot = *block.pilot;
  const SymbolStream& data = *block.data;
  return fmt::format(
      "GeneralizedDataBlock: {} bytes, pause {}ms (pilot/sync: {} symbols in {}; data: {} "
      "symbols of {} {})",
      data.packed.length(), block.pause, pilot.runs.size(), pilot.table.size(), data.symbol_count,
      data.bits, data.bits == 1 ? "bit" : "bits");
}

void block_details(const GeneralizedDataBlock& block, LineSink& sink) {
  // Wider symbols do not line up with the bytes of a data block, so they give no detail line.
  if (block.data->bits == 1) add_data_block_details(block.data->packed.bytes(), sink);
}

namespace {

// The level of the block's last pulse: the first pulse with an edge is at the start level,
// so the level before it is the opposite.
bool last_level(const GeneralizedDataBlock& block, bool start_level) {
  return block.data->change.after(block.pilot->change.after(!start_level));
}

bool has_pulses(const GeneralizedDataBlock& block) {
  return block.pilot->pulse_count > 0 || block.data->pulse_count > 0;
}

}  // namespace

std::vector<WaveformPtr> block_waveforms(const GeneralizedDataBlock& block, const ConfigRef& config,
                                         bool start_level) {
  std::vector<WaveformPtr> waveforms;
  // Holds the level just before the next stream, and after the loop the level of the last pulse.
  bool before = !start_level;
  for (const auto& stream : {block.pilot, block.data}) {
    if (stream->symbol_count == 0) continue;
    waveforms.push_back(std::make_unique<GeneralizedWaveform>(config, stream, before));
    before = stream->change.after(before);
  }
  // A low pause after a low pulse would only lengthen it: the pause then opens with an edge.
  auto pause = PauseWaveform::low(config, block.pause);
  // Without pulses `before` is only the opposite of the start level, not the level of a pulse, so
  // it must not cause an edge.
  if (has_pulses(block) && !before) pause->open_with_edge(true);
  waveforms.push_back(std::move(pause));
  return waveforms;
}

bool block_end_level(const GeneralizedDataBlock& block, const ConfigRef&, bool start_level) {
  // A last pulse that is high makes the block end low. With no pulse the two negations cancel and
  // the start level comes back.
  return block.pause != 0 || !last_level(block, start_level);
}

}  // namespace zarvel
