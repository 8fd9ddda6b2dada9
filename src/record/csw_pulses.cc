/*
 * Decodes stored pulse lengths one at a time through next or in bulk through read; both advance
 * the same position, so calls to them can be mixed. Plain bytes are indexed directly, while Z-RLE
 * bytes pass through the window, which inflate_more refills once next_byte finds it used up.
 * summarise_csw runs a reader of its own over the whole payload and stops at the first error.
 */
#include "record/csw_pulses.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>

#include <fmt/format.h>

namespace zarvel {

const char* compression_name(CswCompression compression) {
  return compression == CswCompression::ZRle ? "Z-RLE" : "RLE";
}

void CswPulseReader::StreamEnd::operator()(z_stream_s* stream) const {
  inflateEnd(stream);
  delete stream;
}

CswPulseReader::CswPulseReader(DataPayload bytes, CswCompression compression)
    : bytes_(std::move(bytes)), compression_(compression) {}

CswPulseReader::CswPulseReader(const CswPulseReader& other)
    : bytes_(other.bytes_),
      compression_(other.compression_),
      position_(other.position_),
      window_(other.window_),
      window_size_(other.window_size_),
      window_position_(other.window_position_),
      stream_ended_(other.stream_ended_) {
  // Without a stream nothing has been inflated since the start, so the copied fields are enough
  // and the copy makes its inflater on first use.
  if (!other.stream_) return;
  // zlib keeps a pointer back to its stream, so the copy needs a stream of its own.
  auto* stream = new z_stream{};
  if (inflateCopy(stream, other.stream_.get()) == Z_OK) {
    stream_.reset(stream);
  } else {
    delete stream;
    // Out of memory: this copy starts again from the first pulse when next asked.
    restart();
  }
}

CswPulseReader::CswPulseReader(CswPulseReader&&) noexcept = default;
CswPulseReader::~CswPulseReader() = default;

// Dropping the stream makes inflate_more begin a new one at the first stored byte. The window
// keeps its old contents, but with size and position both 0 none of them can be given out.
void CswPulseReader::restart() {
  position_ = 0;
  stream_.reset();
  window_size_ = 0;
  window_position_ = 0;
  stream_ended_ = false;
}

tl::expected<void, std::string> CswPulseReader::inflate_more() {
  if (!stream_) {
    auto* stream = new z_stream{};
    const std::span<const std::uint8_t> in = bytes_.bytes();
    stream->next_in = in.data();
    // Stored bytes come from a block whose length is a 32-bit field.
    stream->avail_in = static_cast<uInt>(in.size());
    if (inflateInit(stream) != Z_OK) {
      // A failed inflateInit leaves no zlib state to end, so the stream is deleted directly and
      // only a started one is handed to stream_, whose deleter calls inflateEnd.
      delete stream;
      return tl::unexpected(std::string("zlib could not start"));
    }
    stream_.reset(stream);
  }
  window_position_ = 0;
  window_size_ = 0;
  // inflate may take input, such as the zlib header, and give no output yet, so it is called until
  // bytes arrive or the stream ends. One call can do both; next_byte therefore looks at
  // stream_ended_ only after the window is used up.
  while (window_size_ == 0 && !stream_ended_) {
    stream_->next_out = window_.data();
    stream_->avail_out = static_cast<uInt>(window_.size());
    const int status = inflate(stream_.get(), Z_NO_FLUSH);
    window_size_ = window_.size() - stream_->avail_out;
    if (status == Z_STREAM_END) {
      stream_ended_ = true;
    } else if (status == Z_BUF_ERROR) {
      // No progress with room to write: the input ran out before the stream's end.
      return tl::unexpected(std::string("the zlib stream ends early"));
    } else if (status != Z_OK) {
      return tl::unexpected(fmt::format("the zlib stream does not inflate: {}",
                                        stream_->msg ? stream_->msg : "error"));
    }
  }
  return {};
}

tl::expected<int, std::string> CswPulseReader::next_byte() {
  if (compression_ == CswCompression::Rle) {
    const std::span<const std::uint8_t> in = bytes_.bytes();
    if (position_ >= in.size()) return -1;
    return in[position_++];
  }
  if (window_position_ == window_size_) {
    if (stream_ended_) return -1;
    if (auto more = inflate_more(); !more) return tl::unexpected(std::move(more.error()));
    // The stream can also end without giving another byte, which is a normal end of the pulses.
    if (window_size_ == 0) return -1;
  }
  return window_[window_position_++];
}

tl::expected<std::optional<std::uint32_t>, std::string> CswPulseReader::next() {
  auto first = next_byte();
  if (!first) return tl::unexpected(std::move(first.error()));
  if (*first < 0) return std::nullopt;
  if (*first > 0) return static_cast<std::uint32_t>(*first);
  // The four bytes after the 0 come lowest first: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 300.
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    auto byte = next_byte();
    if (!byte) return tl::unexpected(std::move(byte.error()));
    if (*byte < 0) return tl::unexpected(std::string("a long pulse's 4-byte length is cut off"));
    length |= static_cast<std::uint32_t>(*byte) << (8 * i);
  }
  return length;
}

std::size_t CswPulseReader::read(std::span<std::uint32_t> lengths) {
  std::size_t n = 0;
  while (n < lengths.size()) {
    // The bytes at hand: the rest of the plain bytes, or of the inflated window.
    const bool plain = compression_ == CswCompression::Rle;
    const std::uint8_t* at =
        plain ? bytes_.bytes().data() + position_ : window_.data() + window_position_;
    const std::size_t left =
        plain ? bytes_.bytes().size() - position_ : window_size_ - window_position_;
    const std::size_t most = std::min(left, lengths.size() - n);
    std::size_t used = 0;
    // Copies one-byte lengths up to a 0 byte, which is left unread so that next sees it as the
    // mark of a long length.
    while (used < most && at[used] != 0) {
      lengths[n + used] = at[used];
      ++used;
    }
    (plain ? position_ : window_position_) += used;
    n += used;
    // Leaves before calling next, which would consume a pulse that has no room in lengths.
    if (n == lengths.size()) break;
    // A long length, the end of the window or the end of the pulses.
    auto pulse = next();
    if (!pulse || !*pulse) break;
    lengths[n++] = **pulse;
  }
  return n;
}

tl::expected<CswSummary, std::string> summarise_csw(const DataPayload& bytes,
                                                    CswCompression compression) {
  CswPulseReader reader(bytes, compression);
  CswSummary summary;
  for (;;) {
    auto pulse = reader.next();
    if (!pulse) return tl::unexpected(std::move(pulse.error()));
    if (!*pulse) return summary;
    // The bytes 05 00 2C 01 00 00 count as 2 pulses and 305 samples.
    ++summary.pulses;
    summary.samples += **pulse;
  }
}

}  // namespace zarvel
