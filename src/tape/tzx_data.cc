#include "tape/tzx_data.h"

#include <fmt/format.h>

#include "tape/blocks/block_table.h"

namespace zarvel {
namespace {

void report_failed_block(std::FILE* errors, std::uint8_t id, std::size_t count,
                         const ReadError& error) {
  const BlockTableEntry* entry = find_block_entry(id);
  const std::string what =
      entry ? std::string(entry->name) : fmt::format("undefined block type {}", id);
  fmt::print(errors, "Failed to parse {} after block {}: {}\n", what, count, error.text());
}

}  // namespace

Result<TzxData> read_tzx(FilePtr file, std::FILE* errors) {
  TapeReader reader(std::move(file));
  TzxData tape;
  auto header = read_Header(reader);
  if (!header) {
    return tl::unexpected(
        Failure{fmt::format("File not in TZX format: {}", header.error().text())});
  }
  tape.header = *header;

  for (;;) {
    auto id = reader.read_u8();
    if (!id) {
      const ReadError& error = id.error();
      if (error.is_end_of_file()) break;
      if (error.kind() == ReadError::Kind::InputOutput) {
        return tl::unexpected(Failure{"IO error: " + error.text()});
      }
      fmt::print(errors, "Unhandled error: {}\n", error.text());
      if (!reader.seek(reader.position() + 1)) break;
      continue;
    }
    auto block = read_block(*id, reader);
    if (block) {
      tape.blocks.push_back(std::move(*block));
    } else {
      report_failed_block(errors, *id, tape.blocks.size(), block.error());
    }
  }
  reader.close();
  return tape;
}

}  // namespace zarvel
