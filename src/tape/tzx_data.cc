#include "tape/tzx_data.h"

#include <fmt/format.h>

#include "tape/blocks/block_table.h"

namespace zarvel {

std::string failure_text(const BlockFailure& failure, ReportStyle style) {
  if (!failure.name.empty()) {
    return fmt::format("Failed to parse {} after block {}: {}", failure.name, failure.after,
                       failure.error.text(style));
  }
  if (!failure.id) return "Unhandled error: " + failure.error.text(style);
  const BlockTableEntry* entry = find_block_entry(*failure.id);
  const std::string what =
      entry ? std::string(entry->name) : fmt::format("undefined block type {}", *failure.id);
  return fmt::format("Failed to parse {} after block {}: {}", what, failure.after,
                     failure.error.text(style));
}

BlockFailureSink print_failures(std::FILE* errors) {
  return
      [errors](const BlockFailure& failure) { fmt::print(errors, "{}\n", failure_text(failure)); };
}

Result<TzxData> read_tzx(FilePtr file, std::FILE* errors) {
  return read_tzx(std::move(file), print_failures(errors));
}

Result<TzxData> read_tzx(FilePtr file, const BlockFailureSink& report) {
  TapeReader reader(std::move(file));
  auto tape = read_tzx(reader, report);
  reader.close();
  return tape;
}

Result<TzxData> read_tzx(TapeReader& reader, const BlockFailureSink& report) {
  TzxData tape;
  auto header = read_Header(reader);
  if (!header) {
    return tl::unexpected(
        Failure{fmt::format("File not in TZX format: {}", header.error().text())});
  }
  tape.header = *header;

  for (;;) {
    const std::uint64_t start = reader.position();
    auto id = reader.read_u8();
    if (!id) {
      const ReadError& error = id.error();
      if (error.is_end_of_file()) break;
      if (error.kind() == ReadError::Kind::InputOutput) {
        return tl::unexpected(Failure{"IO error: " + error.text()});
      }
      report(BlockFailure{std::nullopt, tape.blocks.size(), error, {}, start});
      if (!reader.seek(reader.position() + 1)) break;
      continue;
    }
    auto block = read_block(*id, reader);
    if (block) {
      tape.blocks.push_back(std::move(*block));
    } else {
      report(BlockFailure{*id, tape.blocks.size(), block.error(), {}, start});
    }
  }
  return tape;
}

}  // namespace zarvel
