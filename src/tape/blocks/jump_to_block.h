// A jump to another block (0x23); described, not followed.
#ifndef ZARVEL_TAPE_BLOCKS_JUMP_TO_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_JUMP_TO_BLOCK_H_

#include <cstdint>
#include <string>

#include "tape/blocks.h"

namespace zarvel {

struct JumpToBlock {
  std::int16_t offset = 0;  // relative block number
};

ReadResult<JumpToBlock> read_JumpToBlock(TapeReader& reader);

std::string block_text(const JumpToBlock& block);
inline std::uint8_t block_id(const JumpToBlock&) {
  return static_cast<std::uint8_t>(BlockType::JumpToBlock);
}

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_JUMP_TO_BLOCK_H_
