/*
 * Serves all reads from one buffer that read_some refills from the file when it runs empty. The
 * stdio offset therefore runs ahead of position_, which counts the bytes handed to callers.
 * read_exact turns a short count into an error, and the integer readers assemble their values from
 * its bytes. Failures come back as ReadError values, passed up unchanged through the layers.
 */
#include "tzx/tape_reader.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <string>

namespace zarvel {

TapeReader::TapeReader(FilePtr file) : file_(std::move(file)) {}

ReadResult<void> TapeReader::seek(std::uint64_t position) {
  // Buffered bytes belong to the old offset; kept, they would be served as if they came from the
  // new one.
  buffer_begin_ = buffer_end_ = 0;
  if (position > static_cast<std::uint64_t>(INT64_MAX) ||
      fseeko(file_.get(), static_cast<off_t>(position), SEEK_SET) != 0) {
    return tl::unexpected(ReadError::io(strerror(errno)));
  }
  position_ = position;
  return {};
}

ReadResult<std::size_t> TapeReader::read_some(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (buffer_begin_ == buffer_end_) {
      const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
      if (got == 0) {
        if (std::ferror(file_.get())) {
          // errno is saved first because later calls may change it. Clearing the stream's error
          // flag keeps this failure from being reported again by a later read that merely meets
          // the end of the file.
          const int error = errno;
          std::clearerr(file_.get());
          return tl::unexpected(ReadError::io(strerror(error)));
        }
        // The end of the file is no error here: the caller gets a short count, possibly 0, and
        // decides what it means.
        break;
      }
      buffer_begin_ = 0;
      buffer_end_ = got;
    }
    // A request may span refills: with 10 bytes buffered and 20 wanted, this pass copies 10 and
    // the next one refills.
    const std::size_t n = std::min(out.size() - done, buffer_end_ - buffer_begin_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(buffer_begin_), n,
                out.begin() + static_cast<std::ptrdiff_t>(done));
    buffer_begin_ += n;
    done += n;
    position_ += n;
  }
  return done;
}

ReadResult<void> TapeReader::read_exact(std::span<std::uint8_t> out) {
  auto got = read_some(out);
  if (!got) return tl::unexpected(std::move(got.error()));
  if (*got < out.size()) return tl::unexpected(ReadError::end_of_buffer());
  return {};
}

ReadResult<std::uint8_t> TapeReader::read_u8() {
  std::array<std::uint8_t, 1> b;
  if (auto ok = read_exact(b); !ok) return tl::unexpected(std::move(ok.error()));
  return b[0];
}

ReadResult<std::uint16_t> TapeReader::read_u16() {
  std::array<std::uint8_t, 2> b;
  if (auto ok = read_exact(b); !ok) return tl::unexpected(std::move(ok.error()));
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

ReadResult<std::uint32_t> TapeReader::read_u24() {
  std::array<std::uint8_t, 3> b;
  if (auto ok = read_exact(b); !ok) return tl::unexpected(std::move(ok.error()));
  return static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16));
}

ReadResult<std::uint32_t> TapeReader::read_u32() {
  std::array<std::uint8_t, 4> b;
  if (auto ok = read_exact(b); !ok) return tl::unexpected(std::move(ok.error()));
  // The bytes are widened before shifting, since b[3] << 24 as a signed int could reach the sign
  // bit. The 24-bit reader needs no such cast.
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

ReadResult<void> TapeReader::read_array(std::span<std::uint8_t> out) { return read_exact(out); }

ReadResult<std::vector<std::uint8_t>> TapeReader::read_bytes(std::uint64_t count) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, kBufferSize)));
  while (bytes.size() < count) {
    const std::size_t old_size = bytes.size();
    // Each chunk at most doubles what has arrived, with kBufferSize as the floor: 100000 bytes are
    // read as 8192, 8192, 16384, 32768 and 34464.
    const auto chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(count - old_size, std::max<std::size_t>(old_size, kBufferSize)));
    bytes.resize(old_size + chunk);
    auto got = read_some(std::span(bytes).subspan(old_size, chunk));
    if (!got) return tl::unexpected(std::move(got.error()));
    if (*got < chunk) return tl::unexpected(ReadError::end_of_bytes());
  }
  return bytes;
}

ReadResult<std::vector<std::uint16_t>> TapeReader::read_u16s(std::uint64_t count) {
  std::vector<std::uint16_t> values;
  // The reservation is capped because `count` may promise more values than the file holds; the
  // vector grows past it as values arrive.
  values.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, kBufferSize)));
  for (std::uint64_t i = 0; i < count; ++i) {
    auto value = read_u16();
    if (!value) return tl::unexpected(std::move(value.error()));
    values.push_back(*value);
  }
  return values;
}

ReadResult<void> TapeReader::expect_magic(std::span<const std::uint8_t> magic) {
  // Saved before reading, which moves position_, so that the error can point at the start of the
  // magic.
  const std::uint64_t start = position_;
  std::vector<std::uint8_t> found(magic.size());
  // A file that ends inside the magic gives the end-of-buffer error, not a wrong magic.
  if (auto ok = read_exact(found); !ok) return ok;
  if (!std::equal(found.begin(), found.end(), magic.begin())) {
    return tl::unexpected(ReadError::wrong_magic(start, std::move(found)));
  }
  return {};
}

}  // namespace zarvel
