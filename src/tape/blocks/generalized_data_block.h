// The generalized data block (0x19): a pilot/sync stream and a data stream of symbols, each
// symbol a pattern of pulses from the block's own tables, then a low pause.
#ifndef ZARVEL_TAPE_BLOCKS_GENERALIZED_DATA_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_GENERALIZED_DATA_BLOCK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "record/generalized_data.h"
#include "tape/blocks/block.h"

namespace zarvel {

struct GeneralizedDataBlock {
  static constexpr BlockKind kind{.sound = true, .sets_level = true, .details = true};
  std::uint32_t block_length = 0;
  std::uint16_t pause = 1000;  // ms
  std::uint8_t max_pilot_pulses = 0;
  std::uint8_t max_data_pulses = 0;
  // Both always present; a stream of no symbols has no table in the file.
  std::shared_ptr<const SymbolStream> pilot;
  std::shared_ptr<const SymbolStream> data;
};

// Checks every declared count against the block's length before reading what it counts, and
// every symbol against its table; the parts must fill the block exactly.
ReadResult<GeneralizedDataBlock> read_GeneralizedDataBlock(TapeReader& reader);

std::string block_text(const GeneralizedDataBlock& block);
// The pilot/sync symbols and the data symbols (each only when there are any), then a low pause.
std::vector<WaveformPtr> block_waveforms(const GeneralizedDataBlock& block, const ConfigRef& config,
                                         bool start_level);
// High after a pause; after none, the opposite of the last pulse (the start level when the
// block has no pulse).
bool block_end_level(const GeneralizedDataBlock& block, const ConfigRef& config, bool start_level);
// The CPC record line of data symbols of one bit, which are the bytes of a data block.
void block_details(const GeneralizedDataBlock& block, LineSink& sink);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_GENERALIZED_DATA_BLOCK_H_
