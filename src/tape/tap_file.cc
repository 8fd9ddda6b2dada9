#include "tape/tap_file.h"

#include <utility>
#include <vector>

#include "record/record_reader.h"
#include "tape/blocks/block_table.h"
#include "tape/blocks/standard_speed_data_block.h"

namespace zarvel {
namespace {

// The pause a TAP block has, which the format does not store.
constexpr std::uint16_t kTapPause = 1000;

ReadResult<StandardSpeedDataBlock> read_tap_block(TapeReader& reader) {
  RecordReader record(reader, "TAP block");
  std::uint16_t length = 0;
  std::vector<std::uint8_t> data;
  if (!record.field("length", reader.read_u16(), length) ||
      !record.field("data", reader.read_bytes(length), data)) {
    return record.failure();
  }
  return StandardSpeedDataBlock{.pause = kTapPause, .data = DataPayload(std::move(data), 8)};
}

}  // namespace

bool is_tap_chain(TapeReader& reader) {
  std::size_t blocks = 0;
  for (;;) {
    const std::uint64_t start = reader.position();
    auto length = reader.read_u16();
    // The end of the file right at a block's start ends the chain; one byte there breaks it.
    if (!length) return blocks > 0 && reader.position() == start;
    // The last byte of the block must be there; a seek alone reads nothing.
    if (*length > 0 && (!reader.seek(start + 2 + *length - 1) || !reader.read_u8())) {
      return false;
    }
    ++blocks;
  }
}

Result<TzxData> read_tap(TapeReader& reader, const BlockFailureSink& report) {
  TzxData tape;
  tape.header = Header{.major = 0, .minor = 0, .format = TapeFormat::Tap};
  for (;;) {
    const std::uint64_t start = reader.position();
    auto first = reader.read_u8();
    if (!first && first.error().is_end_of_file()) break;
    if (!reader.seek(start)) break;
    // A block the file cannot hold ends the tape; a lone byte where a length belongs is none.
    if (const std::optional<std::uint64_t> size = reader.size()) {
      const std::uint64_t left = *size - start;
      auto length = reader.read_u16();
      if (!reader.seek(start)) break;
      if (!length) {
        report(BlockFailure{std::nullopt, tape.blocks.size(), trailing_bytes(start, left),
                            kTrailingBytes});
        break;
      }
      if (2 + std::uint64_t{*length} > left) {
        report(BlockFailure{std::nullopt, tape.blocks.size(),
                            cut_block(left, tape.blocks.size() + 1, 2 + std::uint64_t{*length}),
                            "TAP block"});
        break;
      }
    }
    auto block = read_tap_block(reader);
    if (!block) {
      if (block.error().is_input_output_failure()) {
        return tl::unexpected(Failure{"IO error: " + block.error().root().text()});
      }
      report(BlockFailure{std::nullopt, tape.blocks.size(), block.error(), "TAP block"});
      break;
    }
    tape.blocks.push_back(block_of(std::move(*block)));
  }
  return tape;
}

}  // namespace zarvel
