// The pure data block (0x14): data bits with the tape's timings, no pilot or sync, then a low
// pause.
#ifndef ZARVEL_TAPE_BLOCKS_PURE_DATA_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_PURE_DATA_BLOCK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "record/data.h"
#include "tape/blocks/block.h"
#include "waveform/rom_timing.h"

namespace zarvel {

struct PureDataBlock {
  static constexpr BlockKind kind{.sound = true, .sets_level = true, .details = true};
  std::uint16_t length_pulse_zero = kRomZeroBitPulse;  // T-states
  std::uint16_t length_pulse_one = kRomOneBitPulse;
  std::uint16_t pause = 1000;  // ms
  DataPayload payload;         // holds the record's used_bits
};

ReadResult<PureDataBlock> read_PureDataBlock(TapeReader& reader);

std::string block_text(const PureDataBlock& block);
// The data, then a low pause.
std::vector<WaveformPtr> block_waveforms(const PureDataBlock& block, const ConfigRef& config,
                                         bool start_level);
// High after a pause; after none, the level that follows the data.
bool block_end_level(const PureDataBlock& block, const ConfigRef& config, bool start_level);
// The CPC record line of the payload, if it holds one.
void block_details(const PureDataBlock& block, LineSink& sink);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_PURE_DATA_BLOCK_H_
