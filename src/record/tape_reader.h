// A buffered, positioned little-endian reader over an open tape file.
#ifndef ZARVEL_RECORD_TAPE_READER_H_
#define ZARVEL_RECORD_TAPE_READER_H_

#include <stdio.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "record/read_error.h"

namespace zarvel {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class TapeReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  explicit TapeReader(FilePtr file);
  TapeReader(const TapeReader&) = delete;
  TapeReader& operator=(const TapeReader&) = delete;

  // Absolute byte offset from the start of the file.
  std::uint64_t position() const { return position_; }
  // The size of a regular file or a memory stream; nullopt for a pipe or a device.
  std::optional<std::uint64_t> size() const { return size_; }
  // Moves to an absolute offset. The file itself is moved only when a read needs bytes
  // outside the buffer, so a rewind of a few bytes (every failed record) costs nothing.
  ReadResult<void> seek(std::uint64_t position);

  // Each read advances by what it consumed; a read cut off by the end of the file fails
  // with the end-of-file error and leaves the position where the file ended.
  ReadResult<std::uint8_t> read_u8();
  ReadResult<std::uint16_t> read_u16();
  ReadResult<std::uint32_t> read_u24();
  ReadResult<std::uint32_t> read_u32();
  // Exactly `out.size()` bytes (the magics).
  ReadResult<void> read_array(std::span<std::uint8_t> out);
  // A byte string of exactly `count` bytes. Storage grows with the bytes that really
  // arrive, so a declared length far beyond the end of the file allocates nothing big; when
  // the file's size is known such a length fails at once, without reading up to the end.
  ReadResult<std::vector<std::uint8_t>> read_bytes(std::uint64_t count);
  // Every byte from the position to the end of the file; storage grows with what arrives.
  ReadResult<std::vector<std::uint8_t>> read_to_end();
  // `count` consecutive 16-bit values.
  ReadResult<std::vector<std::uint16_t>> read_u16s(std::uint64_t count);
  // Reads as many bytes as `magic` has; WrongMagic (at the magic's start) when they differ.
  ReadResult<void> expect_magic(std::span<const std::uint8_t> magic);

  // Ends every read at `end`, the declared end of the block being read, as the end of the
  // file would, but a read cut off there fails as damaged: the block's own counts and lengths
  // run past it. nullopt lifts the limit.
  void limit_to(std::optional<std::uint64_t> end) { limit_ = end; }

  // Closes the file.
  void close() { file_.reset(); }

 private:
  // Copies up to out.size() bytes; returns how many (fewer only at the end of the file).
  ReadResult<std::size_t> read_some(std::span<std::uint8_t> out);
  ReadResult<void> read_exact(std::span<std::uint8_t> out);
  // Reads the bytes from the position on into the buffer; none at the end of the file.
  ReadResult<void> fill_buffer();
  // True when fewer than `count` bytes are left, as far as the file's size is known; then
  // the position moves to the end of the file, where a read that ran out would leave it.
  bool runs_past_end(std::uint64_t count);
  // The error of a read cut off where the position stands: damaged at the limit, else
  // `at_end`, the end of the file's.
  ReadError cut_off(ReadError at_end) const;

  FilePtr file_;
  // The size of a regular file or a memory stream; nullopt for a pipe or a device.
  // A damaged block may declare a huge length: without the size it would be read to the end
  // of the file before it fails.
  std::optional<std::uint64_t> size_;
  std::array<std::uint8_t, kBufferSize> buffer_;
  std::uint64_t buffer_offset_ = 0;  // file offset of buffer_[0]
  std::size_t buffer_size_ = 0;      // valid bytes in buffer_
  std::uint64_t file_offset_ = 0;    // where the file stands
  std::uint64_t position_ = 0;
  std::optional<std::uint64_t> limit_;
};

}  // namespace zarvel

#endif  // ZARVEL_RECORD_TAPE_READER_H_
