// Information of a kind named by a 16-byte identifier (0x35); shown as hexadecimal.
#ifndef ZARVEL_TAPE_BLOCKS_CUSTOM_INFO_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_CUSTOM_INFO_BLOCK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct CustomInfoBlock {
  static constexpr BlockKind kind{};
  std::vector<std::uint8_t> id;  // 16 bytes of identifying text, as read
  std::uint32_t length = 0;
  std::vector<std::uint8_t> data;
};

ReadResult<CustomInfoBlock> read_CustomInfoBlock(TapeReader& reader);

// The identifier, then every data byte in hexadecimal.
std::string block_text(const CustomInfoBlock& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_CUSTOM_INFO_BLOCK_H_
