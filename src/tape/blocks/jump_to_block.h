// A jump to another block (0x23), taken only when the tape's flow is followed (signal/tape_flow).
#ifndef ZARVEL_TAPE_BLOCKS_JUMP_TO_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_JUMP_TO_BLOCK_H_

#include <cstdint>
#include <string>

#include "tape/blocks/block.h"

namespace zarvel {

struct JumpToBlock {
  static constexpr BlockKind kind{};
  std::int16_t offset = 0;  // relative block number
};

ReadResult<JumpToBlock> read_JumpToBlock(TapeReader& reader);

std::string block_text(const JumpToBlock& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_JUMP_TO_BLOCK_H_
