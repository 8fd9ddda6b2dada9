// The WAV output: a tape's signal as a mono 16-bit PCM WAV file.
#ifndef ZARVEL_WAV_WAV_WRITER_H_
#define ZARVEL_WAV_WAV_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "tape/blocks.h"
#include "waveform/config.h"

namespace zarvel {

// A waveform sample as a 16-bit value: × 32767, clamped, truncated toward zero.
std::int16_t to_pcm16(float sample);
// `to_pcm16` of each sample of `in` into the start of `out`, which must be as long at least.
// Vectorised where the machine allows.
void to_pcm16(std::span<const float> in, std::span<std::int16_t> out);

// The most samples a 16-bit mono WAV file can hold: its RIFF size field counts 36 header bytes.
inline constexpr std::uint64_t kMaxWavSamples = (0xFFFFFFFFu - 36) / 2;

// Writes the signal of `blocks` heard in `order` (indices into `blocks`; levels carried from
// block to block, starting high) to `fd` as a WAV file; the descriptor must be seekable and
// stays open. The error describes the failure ("Cannot open output wav file: ..." or "Cannot
// write output wav file: ...").
tl::expected<void, std::string> write_wav(int fd, const ConfigRef& config,
                                          const std::vector<BlockPtr>& blocks,
                                          std::span<const std::size_t> order);

// The same for a descriptor that cannot seek (a FIFO): the file is rendered aside, then
// copied in.
tl::expected<void, std::string> write_wav_unseekable(int fd, const ConfigRef& config,
                                                     const std::vector<BlockPtr>& blocks,
                                                     std::span<const std::size_t> order);

}  // namespace zarvel

#endif  // ZARVEL_WAV_WAV_WRITER_H_
