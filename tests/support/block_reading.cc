/*
 * Runs the tape reader on small inputs and turns what it gives into plain values that tests can
 * compare. Bytes for one block go through a scoped tape file, so they are read by the same
 * file-based reader as a real tape, and the two expect helpers build on that single read. Whole
 * tapes are read with their error stream captured, and the resulting report can then be cut down
 * to its failure lines.
 */
#include "support/block_reading.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "tape/blocks/block_table.h"
#include "tape/tape_file.h"

namespace zarvel::testing {

std::vector<std::string> detail_lines(const Block& block) {
  RecordingLineSink sink;
  block.add_details(sink);
  return sink.lines;
}

OneBlock read_one_block(const Bytes& bytes) {
  const ScopedTapeFile file = TapeBuilder().raw(bytes).write();
  TapeReader reader(FilePtr(std::fopen(file.path().c_str(), "rb")));
  auto id = reader.read_u8();
  if (!id) return {tl::unexpected(std::move(id.error())), reader.position()};
  // The position is taken after the read, whether it succeeded or failed, so callers can check
  // where a damaged block leaves the reader.
  OneBlock result{read_block(*id, reader), 0};
  result.position = reader.position();
  return result;
}

std::vector<std::string> frame_messages(const ReadError& error) {
  std::vector<std::string> messages;
  for (const ContextFrame& frame : error.frames()) messages.push_back(frame.message());
  return messages;
}

void expect_block_reads_as(const Bytes& bytes, std::string_view text,
                           const std::vector<std::string>& details) {
  const OneBlock read = read_one_block(bytes);
  // Stops before the dereferences below, but returns from this helper only: the calling test goes
  // on.
  ASSERT_TRUE(read.block) << read.block.error().text();
  EXPECT_EQ((*read.block)->text(), text);
  EXPECT_EQ((*read.block)->id(), bytes[0]);
  EXPECT_EQ(read.position, bytes.size());
  EXPECT_EQ(detail_lines(**read.block), details);
}

void expect_damaged_block(const Bytes& bytes, const std::vector<std::string>& frames,
                          std::string_view error) {
  const OneBlock read = read_one_block(bytes);
  ASSERT_FALSE(read.block);
  EXPECT_EQ(frame_messages(read.block.error()), frames);
  EXPECT_EQ(read.block.error().root().text(), error);
  EXPECT_EQ(read.position, 1u) << "a damaged block rewinds to the byte after its identifier";
}

ReadTape read_tape(const std::filesystem::path& path) {
  std::FILE* errors = std::tmpfile();
  auto tape = read_tape_file(FilePtr(std::fopen(path.c_str(), "rb")), path.string(), errors);
  ReadTape result{tape ? std::move(*tape) : TzxData{}, {}};
  // The stream stands at its end after the writes, so without the rewind the loop below would read
  // nothing.
  std::rewind(errors);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, errors)) > 0) result.report.append(buffer, n);
  std::fclose(errors);
  if (!tape) result.report += tape.error().message + "\n";  // the failure ends the report
  return result;
}

std::vector<std::string> failure_lines(std::string_view report) {
  std::vector<std::string> lines;
  while (!report.empty()) {
    const std::size_t end = report.find('\n');
    const std::string_view line = report.substr(0, end);
    if (line.starts_with("Failed to parse ") || line.starts_with("Unhandled error: ")) {
      lines.emplace_back(line);
    }
    // A last line without a newline ends the loop here: npos + 1 wraps to 0, so remove_prefix
    // would drop nothing and the same line would be found forever.
    if (end == std::string_view::npos) break;
    report.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace zarvel::testing
