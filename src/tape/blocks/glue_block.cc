#include "tape/blocks/glue_block.h"

#include <array>

#include <fmt/format.h>

#include "record/record_reader.h"

namespace zarvel {

ReadResult<GlueBlock> read_GlueBlock(TapeReader& reader) {
  // The file magic without its first letter, which the identifier 0x5A ("Z") stands for.
  static constexpr std::array<std::uint8_t, 7> kMagic = {'X', 'T', 'a', 'p', 'e', '!', 0x1A};
  RecordReader record(reader, "GlueBlock");
  GlueBlock block;
  if (!record.check(reader.expect_magic(kMagic)) ||
      !record.field("major", reader.read_u8(), block.major) ||
      !record.field("minor", reader.read_u8(), block.minor)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const GlueBlock& block) {
  return fmt::format("GlueBlock: TZX version {}.{}", block.major, block.minor);
}

}  // namespace zarvel
