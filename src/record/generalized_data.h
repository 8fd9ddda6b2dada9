// The symbols of a generalized data block (0x19): tables of pulse patterns, and the two
// streams (pilot/sync, data) that play them.
#ifndef ZARVEL_RECORD_GENERALIZED_DATA_H_
#define ZARVEL_RECORD_GENERALIZED_DATA_H_

#include <cstdint>
#include <span>
#include <vector>

#include "record/data.h"

namespace zarvel {

// How a symbol's first pulse starts; every further pulse of it starts with an edge.
enum class SymbolStart : std::uint8_t {
  Edge = 0,    // opposite to the level before it
  NoEdge = 1,  // at the level before it, lengthening that level
  Low = 2,
  High = 3,
};

struct GeneralizedSymbol {
  SymbolStart start = SymbolStart::Edge;
  std::vector<std::uint16_t> pulses;  // T-states: the table's entries before the first 0
};

// One entry of the pilot/sync stream: a symbol played a number of times.
struct SymbolRun {
  std::uint8_t symbol = 0;
  std::uint16_t repetitions = 0;
};

// What a stretch of symbols does to the level: the level of its last pulse, given the level
// before its first. It is either a constant or the level before, flipped or not, and so is
// any sequence of such stretches, so a whole stream is summed up once.
struct LevelChange {
  bool constant = false;
  bool value = false;  // the constant, or whether the level flips

  bool after(bool before) const { return constant ? value : before != value; }
  // This stretch, then `next`.
  LevelChange then(LevelChange next) const;
  LevelChange repeated(std::uint64_t times) const;
};

LevelChange level_change(const GeneralizedSymbol& symbol);

// A symbol table and the symbols played from it: runs (pilot/sync) or packed symbols of
// `bits` bits each, most significant bit first (data). Read once, shared by the block's
// copies and its waveforms.
// Symbol `index` of `bits` bits each (0 when the table has one symbol) packed in `bytes`,
// most significant bit first. Inline: playing a stream asks for every symbol in turn.
inline std::uint8_t packed_symbol_in(std::span<const std::uint8_t> bytes, std::uint8_t bits,
                                     std::uint64_t index) {
  if (bits == 0) return 0;
  const std::uint64_t offset = index * bits;
  const std::uint64_t at = offset / 8;
  // The symbol may reach into the next byte; the stream holds every bit of its symbols.
  unsigned word = static_cast<unsigned>(bytes[at]) << 8;
  if (at + 1 < bytes.size()) word |= bytes[at + 1];
  const unsigned shift = 16 - static_cast<unsigned>(offset % 8) - bits;
  return static_cast<std::uint8_t>((word >> shift) & ((1u << bits) - 1));
}

struct SymbolStream {
  enum class Kind { Runs, Packed };

  Kind kind = Kind::Runs;
  std::vector<GeneralizedSymbol> table;
  std::vector<SymbolRun> runs;  // Runs
  DataPayload packed;           // Packed: the stream's bytes
  std::uint8_t bits = 0;        // Packed: 0 when the table has one symbol
  std::uint64_t symbol_count = 0;
  // Derived when read: how often each table symbol is played, the pulses of the whole
  // stream, and its level change.
  std::vector<std::uint64_t> uses;
  std::uint64_t pulse_count = 0;
  LevelChange change;

  // Packed symbol `index`; requires index < symbol_count.
  std::uint8_t packed_symbol(std::uint64_t index) const;
  // Works out uses, pulse_count and change from the table and the symbols.
  void summarise();
};

}  // namespace zarvel

#endif  // ZARVEL_RECORD_GENERALIZED_DATA_H_
