// Reading blocks and whole tapes in tests, with what the reader reports kept for checks.
#ifndef ZARVEL_TESTS_SUPPORT_BLOCK_READING_H_
#define ZARVEL_TESTS_SUPPORT_BLOCK_READING_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/tape_builder.h"
#include "tape/blocks/block.h"
#include "tape/tzx_data.h"

namespace zarvel::testing {

// Keeps every detail line it is given.
class RecordingLineSink final : public LineSink {
 public:
  void add_line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// The detail lines of `block`, in order.
std::vector<std::string> detail_lines(const Block& block);

struct OneBlock {
  ReadResult<BlockPtr> block;
  std::uint64_t position = 0;  // where the reader stood afterwards
};

// Reads the identifier and the one block that `bytes` (no file header) begin with.
OneBlock read_one_block(const Bytes& bytes);

// The context frame messages of `error`, innermost first.
std::vector<std::string> frame_messages(const ReadError& error);

// Checks the read of a whole block from `bytes`: it succeeds, ends on the last byte, has the
// identifier `bytes` begin with, and gives `text` and the detail lines `details`.
void expect_block_reads_as(const Bytes& bytes, std::string_view text,
                           const std::vector<std::string>& details = {});

// Checks the read of a damaged block from `bytes`: it fails with the context frames `frames`
// (innermost first) around the root error `error`, and leaves the reader on the byte after
// the identifier, where reading goes on.
void expect_damaged_block(const Bytes& bytes, const std::vector<std::string>& frames,
                          std::string_view error);

struct ReadTape {
  TzxData tape;
  std::string report;  // everything the reader wrote on its error stream, then its failure
};

// Reads the tape in whatever format the file is, as the commands do.
ReadTape read_tape(const std::filesystem::path& path);
// The "Failed to parse ..." and "Unhandled error: ..." lines of a report, without the framed
// backtraces that follow them.
std::vector<std::string> failure_lines(std::string_view report);

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_SUPPORT_BLOCK_READING_H_
