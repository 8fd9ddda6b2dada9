// The start of a loop (0x24); its repetitions are played only when the tape's flow is followed
// (signal/tape_flow).
#ifndef ZARVEL_TAPE_BLOCKS_LOOP_START_H_
#define ZARVEL_TAPE_BLOCKS_LOOP_START_H_

#include <cstdint>
#include <string>

#include "tape/blocks/block.h"

namespace zarvel {

struct LoopStart {
  static constexpr BlockKind kind{};
  std::uint16_t repititions = 0;
};

ReadResult<LoopStart> read_LoopStart(TapeReader& reader);

std::string block_text(const LoopStart& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_LOOP_START_H_
