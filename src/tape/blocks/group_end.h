// The end of a group of blocks (0x22). It has no body.
#ifndef ZARVEL_TAPE_BLOCKS_GROUP_END_H_
#define ZARVEL_TAPE_BLOCKS_GROUP_END_H_

#include <cstdint>
#include <string>

#include "tape/blocks/block.h"

namespace zarvel {

struct GroupEnd {
  static constexpr BlockKind kind{};
};

// The block has no body: reads nothing.
inline ReadResult<GroupEnd> read_GroupEnd(TapeReader&) { return GroupEnd{}; }

std::string block_text(const GroupEnd& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_GROUP_END_H_
