/*
 * Reduces symbols to their effect on the level and totals that over a stream. level_change sums up
 * one symbol, repeated and then combine such sums, and summarise applies them to the runs or
 * packed symbols, whose indexes must lie inside the table.
 */
#include "record/generalized_data.h"

namespace zarvel {

// A constant in `next` hides whatever came before it; otherwise the flips combine, so constant
// high then a flip is constant low.
LevelChange LevelChange::then(LevelChange next) const {
  if (next.constant) return next;
  return {constant, value != next.value};
}

// Only parity matters for a flip: 3 repeats flip the level, 2 leave it.
LevelChange LevelChange::repeated(std::uint64_t times) const {
  if (times == 0) return {};
  if (constant) return *this;
  return {false, value && times % 2 == 1};
}

LevelChange level_change(const GeneralizedSymbol& symbol) {
  const std::size_t count = symbol.pulses.size();
  if (count == 0) return {};
  // Every pulse after the first flips the level.
  const bool later_flips = (count - 1) % 2 == 1;
  switch (symbol.start) {
    case SymbolStart::Edge:
      // The starting edge is one more flip: 2 pulses flip twice and end at the level before.
      return {false, !later_flips};
    case SymbolStart::NoEdge:
      return {false, later_flips};
    case SymbolStart::Low:
      return {true, later_flips};
    case SymbolStart::High:
      return {true, !later_flips};
  }
  return {};
}

std::uint8_t SymbolStream::packed_symbol(std::uint64_t index) const {
  return packed_symbol_in(packed.bytes(), bits, index);
}

void SymbolStream::summarise() {
  // Clearing the old totals lets a repeated call give the same result.
  uses.assign(table.size(), 0);
  change = {};
  if (kind == Kind::Runs) {
    symbol_count = 0;
    for (const SymbolRun& run : runs) {
      uses[run.symbol] += run.repetitions;
      symbol_count += run.repetitions;
      change = change.then(level_change(table[run.symbol]).repeated(run.repetitions));
    }
  } else if (bits == 0) {
    // A table of one symbol takes no bits: the stream is that symbol, symbol_count times.
    if (!table.empty()) {
      uses[0] = symbol_count;
      change = level_change(table[0]).repeated(symbol_count);
    }
  } else {
    for (std::uint64_t i = 0; i < symbol_count; ++i) {
      const std::uint8_t symbol = packed_symbol(i);
      ++uses[symbol];
      change = change.then(level_change(table[symbol]));
    }
  }
  pulse_count = 0;
  for (std::size_t s = 0; s < table.size(); ++s) pulse_count += uses[s] * table[s].pulses.size();
}

}  // namespace zarvel
