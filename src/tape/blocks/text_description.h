// A line of text about the tape (0x30).
#ifndef ZARVEL_TAPE_BLOCKS_TEXT_DESCRIPTION_H_
#define ZARVEL_TAPE_BLOCKS_TEXT_DESCRIPTION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct TextDescription {
  static constexpr BlockKind kind{};
  std::uint8_t length = 0;
  std::vector<std::uint8_t> text;  // as read
};

ReadResult<TextDescription> read_TextDescription(TapeReader& reader);

std::string block_text(const TextDescription& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_TEXT_DESCRIPTION_H_
