// A message to be shown for some seconds (0x31); shown as text only.
#ifndef ZARVEL_TAPE_BLOCKS_MESSAGE_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_MESSAGE_BLOCK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct MessageBlock {
  static constexpr BlockKind kind{};
  std::uint8_t display_for_secs = 0;
  std::uint8_t length = 0;
  std::vector<std::uint8_t> text;  // as read
};

ReadResult<MessageBlock> read_MessageBlock(TapeReader& reader);

std::string block_text(const MessageBlock& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_MESSAGE_BLOCK_H_
