// Blocks this system does not model: an identifier that is no known block type (or
// 0xFF), and the four known types 0x16 to 0x19 that it does not play. Both hold their
// body as read.
#ifndef ZARVEL_TAPE_BLOCKS_UNDEFINED_BLOCK_TYPE_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_UNDEFINED_BLOCK_TYPE_BLOCK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct UndefinedBlockTypeBlock {
  static constexpr BlockKind kind{};
  std::uint8_t block_type = 0xFF;  // the identifier byte
  std::vector<std::uint8_t> payload;
};

struct UnsupportedBlockTypeBlock {
  static constexpr BlockKind kind{};
  std::uint8_t block_type = 0x16;
  std::string_view type_name;  // the name of the identifier, from the block table
  std::vector<std::uint8_t> payload;
};

ReadResult<UndefinedBlockTypeBlock> read_UndefinedBlockTypeBlock(TapeReader& reader,
                                                                 std::uint8_t block_type);
// `type_name` names `block_type`; it is kept for the text.
ReadResult<UnsupportedBlockTypeBlock> read_UnsupportedBlockTypeBlock(TapeReader& reader,
                                                                     std::uint8_t block_type,
                                                                     std::string_view type_name);

std::string block_text(const UndefinedBlockTypeBlock& block);

std::string block_text(const UnsupportedBlockTypeBlock& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_UNDEFINED_BLOCK_TYPE_BLOCK_H_
