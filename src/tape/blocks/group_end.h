// The end of a group of blocks (0x22). It has no body.
#ifndef ZARVEL_TAPE_BLOCKS_GROUP_END_H_
#define ZARVEL_TAPE_BLOCKS_GROUP_END_H_

#include <cstdint>
#include <string>

#include "tape/blocks.h"

namespace zarvel {

struct GroupEnd {};

std::string block_text(const GroupEnd& block);
inline std::uint8_t block_id(const GroupEnd&) {
  return static_cast<std::uint8_t>(BlockType::GroupEnd);
}

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_GROUP_END_H_
