// The end of a loop (0x25); the loop is described, not repeated. It has no body.
#ifndef ZARVEL_TAPE_BLOCKS_LOOP_END_H_
#define ZARVEL_TAPE_BLOCKS_LOOP_END_H_

#include <cstdint>
#include <string>

#include "tape/blocks.h"

namespace zarvel {

struct LoopEnd {};

std::string block_text(const LoopEnd& block);
inline std::uint8_t block_id(const LoopEnd&) {
  return static_cast<std::uint8_t>(BlockType::LoopEnd);
}

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_LOOP_END_H_
