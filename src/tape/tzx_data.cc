#include "tape/tzx_data.h"

#include <fmt/format.h>

#include "tape/blocks/block_table.h"

namespace zarvel {
namespace {

// The bytes from `start` to the end of a file of unknown size (a pipe); the reader ends there.
std::uint64_t bytes_left(TapeReader& reader, std::uint64_t start) {
  const std::uint64_t at = reader.position();
  auto rest = reader.read_to_end();
  return at - start + (rest ? rest->size() : 0);
}

// Whether a whole block reads at `start`, or the file ends exactly there; the reader is left
// anywhere.
bool block_or_end_at(TapeReader& reader, std::uint64_t start) {
  const std::optional<std::uint64_t> file_size = reader.size();
  if (!file_size || start > *file_size || !reader.seek(start)) return false;
  if (start == *file_size) return true;
  auto id = reader.read_u8();
  if (!id || !find_block_entry(*id)) return false;
  const std::uint64_t body = reader.position();
  auto size = read_body_size(*id, reader);
  if (!size || *size > *file_size - body) return false;
  reader.limit_to(body + *size);
  const bool read = read_block(*id, reader).has_value();
  reader.limit_to(std::nullopt);
  return read;
}

// A block whose inside does not fit its declared length (`declared_end`) may still read whole
// by its own counts, ending elsewhere: some tools wrote an archive's length one byte short.
// When nothing reads at its declared end but a block (or the file's end) follows where its
// own counts end, that end is the true one. Returns the block and that end.
std::optional<std::pair<BlockPtr, std::uint64_t>> block_by_its_counts(TapeReader& reader,
                                                                      std::uint8_t id,
                                                                      std::uint64_t body,
                                                                      std::uint64_t declared_end) {
  if (block_or_end_at(reader, declared_end) || !reader.seek(body)) return std::nullopt;
  auto block = read_block(id, reader);
  const std::uint64_t end = reader.position();
  if (!block || end == declared_end || !block_or_end_at(reader, end)) return std::nullopt;
  return std::pair(std::move(*block), end);
}

}  // namespace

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

ReadError cut_block(std::uint64_t into, std::size_t number, std::optional<std::uint64_t> declared) {
  if (!declared) {
    return ReadError::damaged(
        fmt::format("the file ends {} bytes into block {}, before its length", into, number));
  }
  return ReadError::damaged(fmt::format("the file ends {} bytes into block {}, which declares {}",
                                        into, number, *declared));
}

ReadError trailing_bytes(std::uint64_t offset, std::uint64_t count) {
  if (count == 1)
    return ReadError::damaged(fmt::format("1 byte at byte {} forms no block", offset));
  return ReadError::damaged(fmt::format("{} bytes from byte {} form no block", count, offset));
}

// The sink holds the bare stream pointer, so `errors` must stay open while the sink is in use.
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
    // The block's extent comes first: its inside is read within it and never past it.
    const std::uint64_t body = reader.position();
    auto size = read_body_size(*id, reader);
    if (!size && size.error().is_input_output_failure()) {
      return tl::unexpected(Failure{"IO error: " + size.error().root().text()});
    }
    const std::optional<std::uint64_t> file_size = reader.size();
    if (!size || (file_size && *size > *file_size - body)) {
      // The file ends inside the block. An identifier that no block type has, with a length
      // the file cannot hold, is no block at all: bytes after the tape (a text, a signature).
      const std::uint64_t left = file_size ? *file_size - start : bytes_left(reader, start);
      const BlockTableEntry* entry = find_block_entry(*id);
      if (!entry || entry->id == 0xFF) {
        report(BlockFailure{std::nullopt, tape.blocks.size(), trailing_bytes(start, left),
                            kTrailingBytes, start});
      } else {
        const std::optional<std::uint64_t> declared =
            size ? std::optional<std::uint64_t>(1 + *size) : std::nullopt;
        report(BlockFailure{
            *id, tape.blocks.size(), cut_block(left, tape.blocks.size() + 1, declared), {}, start});
      }
      break;
    }
    const std::uint64_t end = body + *size;
    reader.limit_to(end);
    auto block = read_block(*id, reader);
    reader.limit_to(std::nullopt);
    if (block) {
      tape.blocks.push_back(std::move(*block));
    } else {
      if (block.error().is_input_output_failure()) {
        return tl::unexpected(Failure{"IO error: " + block.error().root().text()});
      }
      // Without the file's size, a block the file cuts is found only by reading it.
      if (!file_size && block.error().root().is_end_of_file()) {
        report(BlockFailure{*id, tape.blocks.size(), block.error(), {}, start});
        break;
      }
      if (auto counted = block_by_its_counts(reader, *id, body, end)) {
        report(BlockFailure{*id,
                            tape.blocks.size(),
                            ReadError::damaged(fmt::format(
                                "it declares {} bytes but its own counts take {}: read by its "
                                "counts",
                                1 + *size, counted->second - start)),
                            {},
                            start});
        tape.blocks.push_back(std::move(counted->first));
        if (!reader.seek(counted->second)) break;
        continue;
      }
      report(BlockFailure{*id, tape.blocks.size(), block.error(), {}, start});
    }
    if (!reader.seek(end)) break;
  }
  return tape;
}

}  // namespace zarvel
