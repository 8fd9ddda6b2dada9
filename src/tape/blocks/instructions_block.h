// The deprecated instructions block (0x49). Written as "Instructions" with a padded header,
// it has the shape of a custom info block; without that header its first four bytes are the
// length of the text.
#ifndef ZARVEL_TAPE_BLOCKS_INSTRUCTIONS_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_INSTRUCTIONS_BLOCK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct InstructionsBlock {
  static constexpr BlockKind kind{};
  // The bytes "nstr" in file order, read as a little-endian value.
  static constexpr std::uint32_t kMarker = 0x7274736E;

  std::uint32_t block_length = 0;
  std::vector<std::uint8_t> padding;  // 11 bytes after the marker, else empty
  std::uint32_t length = 0;           // after the marker only, else 0
  std::vector<std::uint8_t> payload;  // the instruction text as read

  bool has_marker() const { return block_length == kMarker; }
};

ReadResult<InstructionsBlock> read_InstructionsBlock(TapeReader& reader);
// The size of the body the block declares, by the same two layouts; the reader goes back to
// the body's start.
ReadResult<std::uint64_t> read_InstructionsBlock_size(TapeReader& reader);

// Shows the text only for the marked layout.
std::string block_text(const InstructionsBlock& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_INSTRUCTIONS_BLOCK_H_
