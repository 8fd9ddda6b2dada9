// The parsed tape and the reader that makes it.
#ifndef ZARVEL_TAPE_TZX_DATA_H_
#define ZARVEL_TAPE_TZX_DATA_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/tape_reader.h"
#include "tape/blocks/block.h"
#include "tape/header.h"
#include "text/failure.h"

namespace zarvel {

struct TzxData {
  Header header;
  std::vector<BlockPtr> blocks;  // file order
};

// A block the reader left out: its identifier (none when the identifier itself could not be
// read), how many blocks were read before it, and why. Readers of formats without TZX
// identifiers name the block themselves.
struct BlockFailure {
  std::optional<std::uint8_t> id;
  std::size_t after = 0;
  const ReadError& error;
  std::string_view name = {};  // "TAP block", ...; the identifier's block name when empty
};
// "Failed to parse <block name> after block <after>: <report>", or "Unhandled error: <report>".
std::string failure_text(const BlockFailure& failure);
using BlockFailureSink = std::function<void(const BlockFailure&)>;

// Why the `number`th block of a tape, which starts `into` bytes before the end of the file
// and declares `declared` bytes (unknown when the file ends before its length), is left
// out: the file is cut inside it, and the tape ends there.
ReadError cut_block(std::uint64_t into, std::size_t number, std::optional<std::uint64_t> declared);
// The name and the report of the `count` bytes from `offset` to the end of the file that
// follow the last block and form no block.
inline constexpr std::string_view kTrailingBytes = "trailing bytes";
ReadError trailing_bytes(std::uint64_t offset, std::uint64_t count);

// Reads the whole tape and closes the file. A block whose inside is wrong is handed to
// `report` and left out, and reading goes on after its declared end; a block the end of the
// file cuts ends the tape, as do bytes that no block stands for, each with one report. An
// unreadable header ("File not in TZX format: ...") or an input/output error ("IO error:
// ...") is the failure.
Result<TzxData> read_tzx(FilePtr file, const BlockFailureSink& report);
// The same, printing each failure's text as a line on `errors`.
Result<TzxData> read_tzx(FilePtr file, std::FILE* errors = stderr);
// The same from where `reader` stands, leaving the file open.
Result<TzxData> read_tzx(TapeReader& reader, const BlockFailureSink& report);
// A sink that prints each failure's text as a line on `errors`.
BlockFailureSink print_failures(std::FILE* errors);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_TZX_DATA_H_
