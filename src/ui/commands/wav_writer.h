// A mono 16-bit PCM WAV file written straight to a file descriptor: the 44-byte header
// goes first with its sizes empty, the samples follow in large writes, and `finish` fills
// the sizes in. One thread at a time.
#ifndef ZARVEL_UI_COMMANDS_WAV_WRITER_H_
#define ZARVEL_UI_COMMANDS_WAV_WRITER_H_

#include <bit>
#include <cstdint>
#include <span>
#include <string>

#include <tl/expected.hpp>

namespace zarvel {

class WavWriter {
 public:
  // The most samples a WAV file can hold: its RIFF size field counts 36 header bytes too.
  static constexpr std::uint64_t kMaxSamples = (0xFFFFFFFFu - 36) / 2;

  // Writes the header at the descriptor's position, which must be its start; the descriptor
  // must be seekable (for `finish`) and stays open. The error is the system's description,
  // or says why the rate cannot be written.
  static tl::expected<WavWriter, std::string> open(int fd, std::uint32_t sample_rate);

  // Appends samples, stored little-endian: the caller passes them in that byte order
  // (`to_little_endian`). Fails past kMaxSamples, writing nothing of that call.
  tl::expected<void, std::string> write(std::span<const std::int16_t> samples);
  // Writes the RIFF and data sizes into the header.
  tl::expected<void, std::string> finish();

  std::uint64_t samples() const { return samples_; }

 private:
  explicit WavWriter(int fd) : fd_(fd) {}

  int fd_;
  std::uint64_t samples_ = 0;
};

// A sample as the file stores it: the same value on little-endian machines.
inline std::int16_t to_little_endian(std::int16_t sample) {
  if constexpr (std::endian::native == std::endian::big) {
    const auto bits = static_cast<std::uint16_t>(sample);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((bits << 8) | (bits >> 8)));
  }
  return sample;
}

}  // namespace zarvel

#endif  // ZARVEL_UI_COMMANDS_WAV_WRITER_H_
