// The standard speed data block (0x10): bytes played with the ROM loader's timings, a pilot,
// two sync pulses, the data and a low pause.
#ifndef ZARVEL_TAPE_BLOCKS_STANDARD_SPEED_DATA_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_STANDARD_SPEED_DATA_BLOCK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "record/data.h"
#include "tape/blocks/block.h"

namespace zarvel {

struct StandardSpeedDataBlock {
  static constexpr BlockKind kind{.sound = true, .sets_level = true, .details = true};
  std::uint16_t pause = 1000;  // ms
  DataPayload data;            // used_bits 8: every bit of every byte is played
};

ReadResult<StandardSpeedDataBlock> read_StandardSpeedDataBlock(TapeReader& reader);

std::string block_text(const StandardSpeedDataBlock& block);
// The ROM's pilot (longer before a header), sync and data timings, then a low pause.
std::vector<WaveformPtr> block_waveforms(const StandardSpeedDataBlock& block,
                                         const ConfigRef& config, bool start_level);
// Without a pause: opposite to the start level, the level of the last pulse. After a pause:
// high, or low after a pause of 65535 ms.
bool block_end_level(const StandardSpeedDataBlock& block, const ConfigRef& config,
                     bool start_level);
// The CPC record line of the data bytes, if they hold one.
void block_details(const StandardSpeedDataBlock& block, LineSink& sink);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_STANDARD_SPEED_DATA_BLOCK_H_
