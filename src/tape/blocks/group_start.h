// The start of a named group of blocks (0x21); described, not followed.
#ifndef ZARVEL_TAPE_BLOCKS_GROUP_START_H_
#define ZARVEL_TAPE_BLOCKS_GROUP_START_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct GroupStart {
  static constexpr BlockKind kind{};
  std::uint8_t length = 0;
  std::vector<std::uint8_t> text;  // the group name as read
};

ReadResult<GroupStart> read_GroupStart(TapeReader& reader);

std::string block_text(const GroupStart& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_GROUP_START_H_
