// A buffered, positioned little-endian reader over an open tape file.
#ifndef ZARVEL_TZX_TAPE_READER_H_
#define ZARVEL_TZX_TAPE_READER_H_

#include <stdio.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tzx/read_error.h"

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
  // Moves to an absolute offset; discards the buffer.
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
  // arrive, so a declared length far beyond the end of the file allocates nothing big.
  ReadResult<std::vector<std::uint8_t>> read_bytes(std::uint64_t count);
  // `count` consecutive 16-bit values.
  ReadResult<std::vector<std::uint16_t>> read_u16s(std::uint64_t count);
  // Reads as many bytes as `magic` has; WrongMagic (at the magic's start) when they differ.
  ReadResult<void> expect_magic(std::span<const std::uint8_t> magic);

  // Closes the file.
  void close() { file_.reset(); }

 private:
  // Copies up to out.size() bytes; returns how many (fewer only at the end of the file).
  ReadResult<std::size_t> read_some(std::span<std::uint8_t> out);
  ReadResult<void> read_exact(std::span<std::uint8_t> out);

  FilePtr file_;
  std::array<std::uint8_t, kBufferSize> buffer_;
  std::size_t buffer_begin_ = 0;  // next unread byte of buffer_
  std::size_t buffer_end_ = 0;    // end of the valid bytes of buffer_
  std::uint64_t position_ = 0;
};

}  // namespace zarvel

#endif  // ZARVEL_TZX_TAPE_READER_H_
