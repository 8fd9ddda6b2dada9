/*
 * Serves little-endian integers, byte strings and magics from one buffer over the file. The typed
 * reads all end in read_some(), which copies from the buffer, refills it through fill_buffer() and
 * advances position_. That position is only a number: the file itself may stand elsewhere, at
 * file_offset_, until a refill brings the two together. A read that comes up short asks cut_off()
 * whether the block's limit or the file's end stopped it.
 */
#include "record/tape_reader.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace zarvel {

TapeReader::TapeReader(FilePtr file) : file_(std::move(file)) {
  // A device's or a pipe's size says nothing about what it will give.
  struct stat info;
  const int fd = fileno(file_.get());
  // A stream without a descriptor, such as one in memory, goes on to be measured by seeking.
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) return;
  const off_t start = ftello(file_.get());
  if (start < 0 || fseeko(file_.get(), 0, SEEK_END) != 0) return;
  const off_t end = ftello(file_.get());
  if (fseeko(file_.get(), start, SEEK_SET) != 0) {
    std::clearerr(file_.get());
    return;
  }
  // position_ starts at 0 whatever `start` is, so recording the real place makes the first fill
  // seek back to byte 0.
  file_offset_ = static_cast<std::uint64_t>(start);
  if (end >= 0) size_ = static_cast<std::uint64_t>(end);
}

ReadResult<void> TapeReader::seek(std::uint64_t position) {
  // File offsets are signed, so a larger value would turn negative in the cast. A place past the
  // file's end is accepted, and reads there get no bytes.
  if (position > static_cast<std::uint64_t>(INT64_MAX)) {
    return tl::unexpected(ReadError::io(strerror(EINVAL)));
  }
  position_ = position;
  return {};
}

ReadResult<void> TapeReader::fill_buffer() {
  if (file_offset_ != position_) {
    if (fseeko(file_.get(), static_cast<off_t>(position_), SEEK_SET) != 0) {
      return tl::unexpected(ReadError::io(strerror(errno)));
    }
    file_offset_ = position_;
  }
  buffer_offset_ = position_;
  buffer_size_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
  file_offset_ += buffer_size_;
  // Bytes that arrived before an error are handed out first; only a fill that got nothing reports
  // it.
  if (buffer_size_ == 0 && std::ferror(file_.get())) {
    // Kept before another library call can change errno. The flag is then cleared so that a later
    // empty read is not mistaken for this error.
    const int error = errno;
    std::clearerr(file_.get());
    return tl::unexpected(ReadError::io(strerror(error)));
  }
  return {};
}

ReadResult<std::size_t> TapeReader::read_some(std::span<std::uint8_t> out) {
  // With the position at 95 and the limit at 100, a request for 8 bytes shrinks to 5. At or past
  // the limit it becomes 0, which also keeps the subtraction from wrapping.
  if (limit_) {
    out = out.first(position_ >= *limit_ ? 0
                                         : static_cast<std::size_t>(std::min<std::uint64_t>(
                                               out.size(), *limit_ - position_)));
  }
  std::size_t done = 0;
  while (done < out.size()) {
    if (position_ < buffer_offset_ || position_ >= buffer_offset_ + buffer_size_) {
      if (auto filled = fill_buffer(); !filled) return tl::unexpected(std::move(filled.error()));
      if (buffer_size_ == 0) break;  // the end of the file
    }
    const auto at = static_cast<std::size_t>(position_ - buffer_offset_);
    const std::size_t n = std::min(out.size() - done, buffer_size_ - at);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(at), n,
                out.begin() + static_cast<std::ptrdiff_t>(done));
    done += n;
    position_ += n;
  }
  return done;
}

ReadResult<void> TapeReader::read_exact(std::span<std::uint8_t> out) {
  auto got = read_some(out);
  if (!got) return tl::unexpected(std::move(got.error()));
  if (*got < out.size()) return tl::unexpected(cut_off(ReadError::end_of_buffer()));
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
  // The low byte comes first: 0x34 0x12 gives 0x1234.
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
  // Widened before shifting, since a top byte of 0x80 or more would not fit a signed int.
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

ReadResult<void> TapeReader::read_array(std::span<std::uint8_t> out) { return read_exact(out); }

bool TapeReader::runs_past_end(std::uint64_t count) {
  std::optional<std::uint64_t> end = size_;
  // The nearer end counts: in a file of 1000 bytes with the limit at 120, asking for 30 bytes at
  // 100 finds 20 left and moves to 120. cut_off() needs that move to recognise the limit.
  if (limit_ && (!end || *limit_ < *end)) end = limit_;
  if (!end || position_ > *end || count <= *end - position_) return false;
  position_ = *end;
  return true;
}

ReadError TapeReader::cut_off(ReadError at_end) const {
  if (!limit_ || position_ < *limit_) return at_end;
  return ReadError::damaged(fmt::format("it runs past the end of its block at byte {}", *limit_));
}

ReadResult<std::vector<std::uint8_t>> TapeReader::read_bytes(std::uint64_t count) {
  if (runs_past_end(count)) return tl::unexpected(cut_off(ReadError::end_of_bytes()));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, kBufferSize)));
  while (bytes.size() < count) {
    const std::size_t old_size = bytes.size();
    // Each chunk at most doubles what has arrived: 20000 bytes come as 8192, 8192 and 3616.
    const auto chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(count - old_size, std::max<std::size_t>(old_size, kBufferSize)));
    bytes.resize(old_size + chunk);
    auto got = read_some(std::span(bytes).subspan(old_size, chunk));
    if (!got) return tl::unexpected(std::move(got.error()));
    if (*got < chunk) return tl::unexpected(cut_off(ReadError::end_of_bytes()));
  }
  return bytes;
}

ReadResult<std::vector<std::uint8_t>> TapeReader::read_to_end() {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const std::size_t old_size = bytes.size();
    const std::size_t chunk = std::max<std::size_t>(old_size, kBufferSize);
    bytes.resize(old_size + chunk);
    auto got = read_some(std::span(bytes).subspan(old_size, chunk));
    if (!got) return tl::unexpected(std::move(got.error()));
    // Only a short chunk ends the loop, so exactly 8192 remaining bytes take a second round that
    // gets none. A limit ends it just as the file's end does.
    if (*got < chunk) {
      bytes.resize(old_size + *got);
      return bytes;
    }
  }
}

ReadResult<std::vector<std::uint16_t>> TapeReader::read_u16s(std::uint64_t count) {
  // Doubling a count of 2^63 would wrap to 0 and seem to fit, so such counts become the largest
  // value instead.
  if (runs_past_end(count > UINT64_MAX / 2 ? UINT64_MAX : count * 2)) {
    return tl::unexpected(cut_off(ReadError::end_of_buffer()));
  }
  std::vector<std::uint16_t> values;
  values.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, kBufferSize)));
  for (std::uint64_t i = 0; i < count; ++i) {
    auto value = read_u16();
    if (!value) return tl::unexpected(std::move(value.error()));
    values.push_back(*value);
  }
  return values;
}

// A mismatch leaves the position after the bytes read; going back is up to the caller. Too few
// bytes give the cut-off error, not WrongMagic.
ReadResult<void> TapeReader::expect_magic(std::span<const std::uint8_t> magic) {
  const std::uint64_t start = position_;
  std::vector<std::uint8_t> found(magic.size());
  if (auto ok = read_exact(found); !ok) return ok;
  if (!std::equal(found.begin(), found.end(), magic.begin())) {
    return tl::unexpected(ReadError::wrong_magic(start, std::move(found)));
  }
  return {};
}

}  // namespace zarvel
