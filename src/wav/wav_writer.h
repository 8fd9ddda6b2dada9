// The WAV output: a tape's signal as a mono 16-bit PCM WAV file.
#ifndef ZARVEL_WAV_WAV_WRITER_H_
#define ZARVEL_WAV_WAV_WRITER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "signal/tape_flow.h"
#include "tape/blocks/block.h"
#include "waveform/config.h"

namespace zarvel {

// A full-scale sample's 16-bit value: +1 is written as 32767, -1 as -32767.
inline constexpr float kPcm16Scale = 32767.0f;

// A waveform sample as a 16-bit value: × scale, clamped, truncated toward zero.
std::int16_t to_pcm16(float sample, float scale = kPcm16Scale);
// `to_pcm16` of each sample of `in` into the start of `out`, which must be as long at least.
// Vectorised where the machine allows.
void to_pcm16(std::span<const float> in, std::span<std::int16_t> out, float scale = kPcm16Scale);

// The most samples a 16-bit mono WAV file can hold: its RIFF size field counts 36 header bytes.
inline constexpr std::uint64_t kMaxWavSamples = (0xFFFFFFFFu - 36) / 2;

// The container the samples go into: both keep the 16-bit samples exactly.
enum class AudioFormat { Wav, Flac };

// "wav" or "flac".
std::string_view audio_extension(AudioFormat format);
// The format an output name asks for by its extension: ".flac" (in any case) FLAC, anything
// else WAV. The lossy formats a player could also take (.ogg, .oga, .opus, .mp3) are refused
// with the reason.
tl::expected<AudioFormat, std::string> audio_format_for(std::string_view output_name);

// Writes the signal of `blocks` heard in `order` (file indices into `blocks`; levels carried from
// block to block, starting high), scaled by the Config's output gain, to `fd` as a WAV file;
// the descriptor must be seekable and stays open. The error describes the failure ("Cannot
// open output wav file: ..." or "Cannot write output wav file: ...", "flac" for FLAC) with
// the system's reason where there is one.
tl::expected<void, std::string> write_wav(int fd, const ConfigRef& config,
                                          const std::vector<BlockPtr>& blocks,
                                          const TapeFlow& order,
                                          AudioFormat format = AudioFormat::Wav);

// The number of samples in that signal, found by rendering it without keeping any.
std::uint64_t count_samples(const ConfigRef& config, const std::vector<BlockPtr>& blocks,
                            const TapeFlow& order);

// The 44 bytes that open a mono 16-bit PCM WAV file of `samples` samples.
inline constexpr std::size_t kWavHeaderSize = 44;
std::array<std::uint8_t, kWavHeaderSize> wav_header(std::uint32_t sample_rate,
                                                    std::uint32_t samples);

// A FLAC file of no samples: the library writes nothing at all for one, which no reader
// takes.
std::array<std::uint8_t, 42> empty_flac(std::uint32_t sample_rate);

// The same as `write_wav` for a descriptor that need not seek (a pipe, a FIFO): the signal
// is measured first, so the header has its sizes before the first sample goes out, and the
// samples are written as they are made. A FLAC file is made whole in memory first (its header
// is only complete at the end), then written. The error is empty when the reader went away (a
// closed pipe).
tl::expected<void, std::string> stream_wav(int fd, const ConfigRef& config,
                                           const std::vector<BlockPtr>& blocks,
                                           const TapeFlow& order,
                                           AudioFormat format = AudioFormat::Wav);

}  // namespace zarvel

#endif  // ZARVEL_WAV_WAV_WRITER_H_
