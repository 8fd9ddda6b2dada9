// The glue block (0x5A): the header of a second tape file appended to the first.
#ifndef ZARVEL_TAPE_BLOCKS_GLUE_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_GLUE_BLOCK_H_

#include <cstdint>
#include <string>

#include "tape/blocks/block.h"

namespace zarvel {

struct GlueBlock {
  static constexpr BlockKind kind{};
  std::uint8_t major = 1;
  std::uint8_t minor = 20;
};

// Fails with a wrong magic, without a field frame, unless the body starts "XTape!" 0x1A.
ReadResult<GlueBlock> read_GlueBlock(TapeReader& reader);

std::string block_text(const GlueBlock& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_GLUE_BLOCK_H_
