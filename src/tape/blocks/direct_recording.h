// The direct recording (0x15): every data bit is one sample period at the level it gives,
// then a low pause.
#ifndef ZARVEL_TAPE_BLOCKS_DIRECT_RECORDING_H_
#define ZARVEL_TAPE_BLOCKS_DIRECT_RECORDING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "record/data.h"
#include "tape/blocks/block.h"

namespace zarvel {

struct DirectRecording {
  static constexpr BlockKind kind{.sound = true, .sets_level = true};
  std::uint16_t length_sample = 79;  // T-states per recorded bit
  std::uint16_t pause = 1000;        // ms
  DataPayload payload;               // holds the record's used_bits
};

ReadResult<DirectRecording> read_DirectRecording(TapeReader& reader);

std::string block_text(const DirectRecording& block);
// The recorded bits, then a low pause.
std::vector<WaveformPtr> block_waveforms(const DirectRecording& block, const ConfigRef& config,
                                         bool start_level);
// High after a pause; after none, the opposite of the last recorded bit played, or the start
// level when no bit is played.
bool block_end_level(const DirectRecording& block, const ConfigRef& config, bool start_level);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_DIRECT_RECORDING_H_
