/*
 * Builds a WAV file by hand with plain descriptor writes. The calls must run in the order open,
 * write as often as needed, finish: open emits the header, write appends and counts into samples_,
 * and finish derives both size fields from that count. All output goes through write_all, which
 * either writes everything or returns the system's error text.
 */
#include "ui/commands/wav_writer.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fmt/format.h>

namespace zarvel {
namespace {

constexpr std::size_t kHeaderBytes = 44;

// Storing byte by byte gives little-endian order on any machine: 0x1234 becomes 34 12.
void put_u16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::uint8_t* at, std::uint32_t value) {
  put_u16(at, static_cast<std::uint16_t>(value));
  put_u16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Writes all `size` bytes, at `offset` when it is not negative; retries short writes.
tl::expected<void, std::string> write_all(int fd, const void* data, std::size_t size,
                                          off_t offset = -1) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t put = offset < 0 ? ::write(fd, bytes, size) : ::pwrite(fd, bytes, size, offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return tl::unexpected(std::string(strerror(errno)));
    // A write that makes no progress would repeat forever, so it is reported as an I/O error.
    if (put == 0) return tl::unexpected(std::string(strerror(EIO)));
    bytes += put;
    size -= static_cast<std::size_t>(put);
    if (offset >= 0) offset += put;
  }
  return {};
}

}  // namespace

tl::expected<WavWriter, std::string> WavWriter::open(int fd, std::uint32_t sample_rate) {
  if (sample_rate == 0) return tl::unexpected(std::string("a sample rate of 0 cannot be written"));
  std::array<std::uint8_t, kHeaderBytes> header{};
  std::copy_n("RIFF", 4, header.begin());
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, which is right for a file with no
  // samples yet.
  put_u32(&header[4], 36);  // completed by `finish`
  std::copy_n("WAVEfmt ", 8, header.begin() + 8);
  put_u32(&header[16], 16);  // format chunk size
  put_u16(&header[20], 1);   // integer PCM
  put_u16(&header[22], 1);   // channels
  put_u32(&header[24], sample_rate);
  // Bytes per second: twice the rate, which for rates above 2^31 no longer fits its field.
  put_u32(&header[28],
          static_cast<std::uint32_t>(std::min<std::uint64_t>(2ull * sample_rate, 0xFFFFFFFFu)));
  put_u16(&header[32], 2);   // bytes per frame
  put_u16(&header[34], 16);  // bits per sample
  std::copy_n("data", 4, header.begin() + 36);
  put_u32(&header[40], 0);  // completed by `finish`
  if (auto written = write_all(fd, header.data(), header.size()); !written) {
    return tl::unexpected(std::move(written.error()));
  }
  return WavWriter(fd);
}

tl::expected<void, std::string> WavWriter::write(std::span<const std::int16_t> samples) {
  // Subtracting from the limit avoids an overflowing sum; samples_ never exceeds kMaxSamples, so
  // the difference cannot wrap.
  if (samples.size() > kMaxSamples - samples_) {
    return tl::unexpected(
        fmt::format("the signal is longer than a WAV file can hold ({} samples)", kMaxSamples));
  }
  auto written = write_all(fd_, samples.data(), samples.size_bytes());
  // Only complete writes count, so samples of a failed call stay out of the sizes even if some of
  // their bytes reached the file.
  if (written) samples_ += samples.size();
  return written;
}

tl::expected<void, std::string> WavWriter::finish() {
  // The limit in write keeps this within 32 bits: at 2147483629 samples the data takes 4294967258
  // bytes and the RIFF size is 4294967294.
  const auto data_bytes = static_cast<std::uint32_t>(2 * samples_);
  std::array<std::uint8_t, 4> size;
  put_u32(size.data(), 36 + data_bytes);
  // Written at fixed offsets, 4 and then 40, so the descriptor need not be moved back. Three
  // samples give 42 here and 6 in the data chunk.
  if (auto written = write_all(fd_, size.data(), size.size(), 4); !written) return written;
  put_u32(size.data(), data_bytes);
  return write_all(fd_, size.data(), size.size(), 40);
}

}  // namespace zarvel
