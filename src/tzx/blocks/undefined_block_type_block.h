// Blocks this system does not model: an identifier that is no known block type (or
// 0xFF), and the four known types 0x16 to 0x19 that it does not play. Both hold their
// body as read.
#ifndef ZARVEL_TZX_BLOCKS_UNDEFINED_BLOCK_TYPE_BLOCK_H_
#define ZARVEL_TZX_BLOCKS_UNDEFINED_BLOCK_TYPE_BLOCK_H_

#include <cstdint>
#include <vector>

#include "tzx/blocks.h"

namespace zarvel {

struct UndefinedBlockTypeBlock {
  std::uint8_t block_type = 0xFF;  // the identifier byte
  std::vector<std::uint8_t> payload;
};

struct UnsupportedBlockTypeBlock {
  std::uint8_t block_type = 0x16;
  std::vector<std::uint8_t> payload;
};

ReadResult<UndefinedBlockTypeBlock> read_UndefinedBlockTypeBlock(TapeReader& reader,
                                                                 std::uint8_t block_type);
ReadResult<UnsupportedBlockTypeBlock> read_UnsupportedBlockTypeBlock(TapeReader& reader,
                                                                     std::uint8_t block_type);

class UndefinedBlock final : public Block {
 public:
  explicit UndefinedBlock(UndefinedBlockTypeBlock record) : record_(std::move(record)) {}
  std::string text() const override;
  std::uint8_t id() const override { return 0xFF; }
  BlockPtr clone() const override { return std::make_unique<UndefinedBlock>(*this); }
  const UndefinedBlockTypeBlock& record() const { return record_; }

 private:
  UndefinedBlockTypeBlock record_;
};

class UnsupportedBlock final : public Block {
 public:
  explicit UnsupportedBlock(UnsupportedBlockTypeBlock record) : record_(std::move(record)) {}
  std::string text() const override;
  std::uint8_t id() const override { return record_.block_type; }
  BlockPtr clone() const override { return std::make_unique<UnsupportedBlock>(*this); }
  const UnsupportedBlockTypeBlock& record() const { return record_; }

 private:
  UnsupportedBlockTypeBlock record_;
};

}  // namespace zarvel

#endif  // ZARVEL_TZX_BLOCKS_UNDEFINED_BLOCK_TYPE_BLOCK_H_
