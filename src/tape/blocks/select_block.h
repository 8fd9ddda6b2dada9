// A menu of blocks to continue from (0x28); described, not followed.
#ifndef ZARVEL_TAPE_BLOCKS_SELECT_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_SELECT_BLOCK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct SelectBlockEntry {
  std::int16_t offset = 0;  // relative block offset
  std::uint8_t length = 0;
  std::vector<std::uint8_t> text;  // the description as read
};

struct SelectBlock {
  static constexpr BlockKind kind{.details = true};
  std::uint16_t length = 0;  // as written; only tells whether entries follow
  std::uint8_t entry_count = 0;
  std::vector<SelectBlockEntry> entries;
};

ReadResult<SelectBlockEntry> read_SelectBlockEntry(TapeReader& reader);
// `length` never limits the entries: exactly `entry_count` are read when it is not 0.
ReadResult<SelectBlock> read_SelectBlock(TapeReader& reader);

// "Side B (offset: -3)".
std::string entry_text(const SelectBlockEntry& entry);

std::string block_text(const SelectBlock& block);
// One line per entry, in order.
void block_details(const SelectBlock& block, LineSink& sink);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_SELECT_BLOCK_H_
