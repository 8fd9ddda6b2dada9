#include "wav/wav_writer.h"

#include <sndfile.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "signal/tape_signal.h"
#include "wav/fd_file.h"

namespace zarvel {
namespace {

// Samples are gathered across waveforms into chunks of this many, one write each, so a short
// waveform (a sync pair) costs no write of its own.
constexpr std::size_t kChunk = 32768;

// The description of a failed write to a descriptor; empty for a reader that went away.
std::string write_error(int error) { return error == EPIPE ? std::string() : strerror(error); }

void put_u16(std::uint8_t*& at, std::uint16_t value) {
  *at++ = static_cast<std::uint8_t>(value);
  *at++ = static_cast<std::uint8_t>(value >> 8);
}
void put_u32(std::uint8_t*& at, std::uint32_t value) {
  put_u16(at, static_cast<std::uint16_t>(value));
  put_u16(at, static_cast<std::uint16_t>(value >> 16));
}

// Calls `use(waveform)` for every waveform of the signal of `blocks` heard in `order`, until
// it fails.
template <typename Use>
tl::expected<void, std::string> each_waveform(const ConfigRef& config,
                                              const std::vector<BlockPtr>& blocks,
                                              const TapeFlow& order, Use use) {
  tl::expected<void, std::string> result;
  hear_each(config, blocks, order, [&](std::size_t, const std::vector<WaveformPtr>& waveforms) {
    for (const WaveformPtr& waveform : waveforms) {
      result = use(*waveform);
      if (!result) return false;
    }
    return true;
  });
  return result;
}

tl::unexpected<std::string> write_failure(AudioFormat format, const std::string& error) {
  return tl::unexpected(
      fmt::format("Cannot write output {} file: {}", audio_extension(format), error));
}

tl::unexpected<std::string> open_failure(AudioFormat format, const std::string& error) {
  return tl::unexpected(
      fmt::format("Cannot open output {} file: {}", audio_extension(format), error));
}

std::string too_long_for_wav() {
  return fmt::format("the signal is longer than a WAV file can hold ({} samples)", kMaxWavSamples);
}

// Whether the signal is surely too long for a WAV file, told from the waveforms' playing
// times before a sample is made: a tiny tape can declare days of sound, which would otherwise
// be rendered (and written out) up to the limit before it failed. Each waveform rounds its
// pulses to samples by its own running total, so a signal just past the limit by its times
// may still fit; that narrow band is left to the writer's own check.
bool surely_too_long(const ConfigRef& config, const std::vector<BlockPtr>& blocks,
                     const TapeFlow& order) {
  Duration total{0};
  std::uint64_t waveforms = 0;
  (void)each_waveform(config, blocks, order,
                      [&](Waveform& waveform) -> tl::expected<void, std::string> {
                        total = saturating_add(total, waveform.duration().value_or(Duration{0}));
                        ++waveforms;
                        return {};
                      });
  const double samples = to_seconds(total) * config->sample_rate;
  const double slack = static_cast<double>(kMaxWavSamples) / 100 + static_cast<double>(waveforms);
  return samples > static_cast<double>(kMaxWavSamples) + slack;
}

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// A growing file in memory, for a FLAC file whose header is written last.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;

  static SF_VIRTUAL_IO io() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* self) {
      return static_cast<sf_count_t>(static_cast<MemoryFile*>(self)->bytes.size());
    };
    io.seek = [](sf_count_t offset, int whence, void* self) -> sf_count_t {
      MemoryFile& file = *static_cast<MemoryFile*>(self);
      const sf_count_t base = whence == SEEK_CUR   ? static_cast<sf_count_t>(file.at)
                              : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                                   : 0;
      if (base + offset < 0) return -1;
      file.at = static_cast<std::size_t>(base + offset);
      return base + offset;
    };
    io.read = [](void* out, sf_count_t count, void* self) -> sf_count_t {
      MemoryFile& file = *static_cast<MemoryFile*>(self);
      const std::size_t n = file.at >= file.bytes.size() ? 0
                                                         : std::min(static_cast<std::size_t>(count),
                                                                    file.bytes.size() - file.at);
      std::copy_n(file.bytes.data() + file.at, n, static_cast<std::uint8_t*>(out));
      file.at += n;
      return static_cast<sf_count_t>(n);
    };
    io.write = [](const void* in, sf_count_t count, void* self) -> sf_count_t {
      MemoryFile& file = *static_cast<MemoryFile*>(self);
      const auto n = static_cast<std::size_t>(count);
      if (file.bytes.size() < file.at + n) file.bytes.resize(file.at + n);
      std::copy_n(static_cast<const std::uint8_t*>(in), n, file.bytes.data() + file.at);
      file.at += n;
      return count;
    };
    io.tell = [](void* self) {
      return static_cast<sf_count_t>(static_cast<MemoryFile*>(self)->at);
    };
    return io;
  }
};

int sndfile_format(AudioFormat format) {
  return (format == AudioFormat::Flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
}

// Writes the signal into `file`, opened for writing, and closes it; the samples written.
// `io_error`, when given, is the errno of the file's first failed call, the reason a failure
// reports rather than the library's.
tl::expected<std::uint64_t, std::string> write_samples(std::unique_ptr<SNDFILE, SndfileCloser> file,
                                                       AudioFormat format, const int* io_error,
                                                       const ConfigRef& config,
                                                       const std::vector<BlockPtr>& blocks,
                                                       const TapeFlow& order);

// Drains waveforms through one reused chunk into `Sink`, which takes 16-bit samples and
// returns tl::expected<void, std::string>.
template <typename Sink>
class PcmWriter {
 public:
  PcmWriter(Sink sink, float scale) : sink_(std::move(sink)), scale_(scale) {}

  // Writes every sample left in `waveform`.
  tl::expected<void, std::string> put(Waveform& waveform) {
    for (;;) {
      const std::size_t n = waveform.fill(std::span(samples_).subspan(used_));
      if (n == 0) return {};
      used_ += n;
      if (used_ == kChunk) {
        if (auto written = flush(); !written) return written;
      }
    }
  }

  std::uint64_t written() const { return written_; }

  // Writes the samples gathered so far.
  tl::expected<void, std::string> flush() {
    const std::size_t count = used_;
    used_ = 0;
    // The RIFF size field counts 36 header bytes and two bytes a sample; past that the
    // file's sizes would wrap and players would read a short or garbled file.
    if (count > kMaxWavSamples - written_) {
      return tl::unexpected(too_long_for_wav());
    }
    to_pcm16(std::span(samples_).first(count), pcm_, scale_);
    if (auto written = sink_(std::span<const std::int16_t>(pcm_).first(count)); !written) {
      return written;
    }
    written_ += count;
    return {};
  }

 private:
  Sink sink_;
  float scale_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  std::array<float, kChunk> samples_;
  std::array<std::int16_t, kChunk> pcm_;
};

}  // namespace

// The stream marker and a lone STREAMINFO block: 4096-sample blocks, frame sizes
// unknown, the rate, one channel, 16 bits, no samples, no MD5 signature.
std::array<std::uint8_t, 42> empty_flac(std::uint32_t sample_rate) {
  std::array<std::uint8_t, 42> bytes{'f', 'L', 'a', 'C', 0x80, 0, 0, 34, 0x10, 0, 0x10, 0};
  const std::uint64_t packed = std::uint64_t{sample_rate & 0xFFFFF} << 44 | std::uint64_t{15} << 36;
  for (int i = 0; i < 8; ++i) bytes[18 + i] = static_cast<std::uint8_t>(packed >> (56 - 8 * i));
  return bytes;
}

std::int16_t to_pcm16(float sample, float scale) {
  return static_cast<std::int16_t>(std::clamp(sample * scale, -32768.0f, 32767.0f));
}

void to_pcm16(std::span<const float> in, std::span<std::int16_t> out, float scale) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight at a time: the clamp is done on floats, so the saturating pack that narrows the
  // truncated values to 16 bits never changes one.
  const __m128 factor = _mm_set1_ps(scale);
  const __m128 low = _mm_set1_ps(-32768.0f);
  const __m128 high = _mm_set1_ps(32767.0f);
  const auto convert = [&](const float* from) {
    const __m128 scaled = _mm_mul_ps(_mm_loadu_ps(from), factor);
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(scaled, low), high));
  };
  for (; i + 8 <= in.size(); i += 8) {
    const __m128i packed = _mm_packs_epi32(convert(&in[i]), convert(&in[i + 4]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[i]), packed);
  }
#endif
  for (; i < in.size(); ++i) out[i] = to_pcm16(in[i], scale);
}

std::string_view audio_extension(AudioFormat format) {
  return format == AudioFormat::Flac ? "flac" : "wav";
}

tl::expected<AudioFormat, std::string> audio_format_for(std::string_view output_name) {
  const std::size_t dot = output_name.rfind('.');
  if (dot == std::string_view::npos || output_name.find('/', dot) != std::string_view::npos) {
    return AudioFormat::Wav;
  }
  std::string extension(output_name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "flac") return AudioFormat::Flac;
  for (const std::string_view lossy : {"ogg", "oga", "opus", "mp3"}) {
    if (extension == lossy) {
      return tl::unexpected(fmt::format(
          "Cannot write .{} files: their compression is lossy and moves the pulse edges that "
          "loaders time; use .flac (lossless, smaller) or .wav",
          extension));
    }
  }
  return AudioFormat::Wav;
}

tl::expected<void, std::string> write_wav(int fd, const ConfigRef& config,
                                          const std::vector<BlockPtr>& blocks,
                                          const TapeFlow& order, AudioFormat format) {
  if (surely_too_long(config, blocks, order)) return write_failure(format, too_long_for_wav());
  SF_INFO info{};
  info.samplerate = static_cast<int>(std::min<std::uint32_t>(config->sample_rate, INT32_MAX));
  info.channels = 1;
  info.format = sndfile_format(format);
  FdFile target(fd);
  SF_VIRTUAL_IO io = FdFile::io();
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_WRITE, &info, &target));
  // The header goes out as the writer starts: a target that takes no byte fails here.
  if (!file || target.error != 0) {
    return open_failure(format, target.error != 0 ? strerror(target.error) : sf_strerror(nullptr));
  }
  const auto written = write_samples(std::move(file), format, &target.error, config, blocks, order);
  if (!written) return tl::unexpected(written.error());
  if (format == AudioFormat::Flac && *written == 0) {
    const auto bytes = empty_flac(config->sample_rate);
    if (auto put = write_all(fd, std::as_bytes(std::span(bytes))); !put) {
      return write_failure(format, strerror(put.error()));
    }
  }
  return {};
}

namespace {

tl::expected<std::uint64_t, std::string> write_samples(std::unique_ptr<SNDFILE, SndfileCloser> wav,
                                                       AudioFormat format, const int* io_error,
                                                       const ConfigRef& config,
                                                       const std::vector<BlockPtr>& blocks,
                                                       const TapeFlow& order) {
  const auto reason = [io_error](std::string library) {
    return io_error && *io_error != 0 ? std::string(strerror(*io_error)) : library;
  };
  const auto put_samples =
      [file = wav.get()](std::span<const std::int16_t> pcm) -> tl::expected<void, std::string> {
    const auto count = static_cast<sf_count_t>(pcm.size());
    if (sf_write_short(file, pcm.data(), count) != count) {
      return tl::unexpected(std::string(sf_strerror(file)));
    }
    return {};
  };
  // On the heap: two chunks are too large for a thread's stack to carry lightly.
  const auto writer = std::make_unique<PcmWriter<decltype(put_samples)>>(
      put_samples, kPcm16Scale * output_gain(*config));
  auto written = each_waveform(config, blocks, order,
                               [&](Waveform& waveform) { return writer->put(waveform); });
  if (written) written = writer->flush();
  if (!written) return write_failure(format, reason(written.error()));
  // Closing writes the header's size fields; a failure there is a failed write too.
  if (sf_close(wav.release()) != 0) return write_failure(format, reason(strerror(errno)));
  // The library does not always tell a failed write of its own buffers.
  if (io_error && *io_error != 0) return write_failure(format, strerror(*io_error));
  return writer->written();
}

// The FLAC file made in memory, then written to `fd`.
tl::expected<void, std::string> stream_flac(int fd, const ConfigRef& config,
                                            const std::vector<BlockPtr>& blocks,
                                            const TapeFlow& order) {
  constexpr AudioFormat kFlac = AudioFormat::Flac;
  if (surely_too_long(config, blocks, order)) return write_failure(kFlac, too_long_for_wav());
  SF_INFO info{};
  info.samplerate = static_cast<int>(std::min<std::uint32_t>(config->sample_rate, INT32_MAX));
  info.channels = 1;
  info.format = sndfile_format(kFlac);
  MemoryFile memory;
  SF_VIRTUAL_IO io = MemoryFile::io();
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_WRITE, &info, &memory));
  if (!file) return open_failure(kFlac, sf_strerror(nullptr));
  const auto samples = write_samples(std::move(file), kFlac, nullptr, config, blocks, order);
  if (!samples) return tl::unexpected(samples.error());
  if (*samples == 0) {
    const auto bytes = empty_flac(config->sample_rate);
    memory.bytes.assign(bytes.begin(), bytes.end());
  }
  if (auto written = write_all(fd, std::as_bytes(std::span(memory.bytes))); !written) {
    const std::string error = write_error(written.error());
    if (error.empty()) return tl::unexpected(error);  // the reader went away
    return write_failure(kFlac, error);
  }
  return {};
}

}  // namespace

std::uint64_t count_samples(const ConfigRef& config, const std::vector<BlockPtr>& blocks,
                            const TapeFlow& order) {
  std::uint64_t count = 0;
  const auto scratch = std::make_unique<std::array<float, kChunk>>();
  (void)each_waveform(config, blocks, order,
                      [&](Waveform& waveform) -> tl::expected<void, std::string> {
                        while (const std::size_t n = waveform.fill(*scratch)) count += n;
                        return {};
                      });
  return count;
}

std::array<std::uint8_t, kWavHeaderSize> wav_header(std::uint32_t sample_rate,
                                                    std::uint32_t samples) {
  std::array<std::uint8_t, kWavHeaderSize> header{};
  std::uint8_t* at = header.data();
  const auto put_tag = [&](const char(&tag)[5]) { at = std::copy_n(tag, 4, at); };
  put_tag("RIFF");
  put_u32(at, kWavHeaderSize - 8 + 2 * samples);
  put_tag("WAVE");
  put_tag("fmt ");
  put_u32(at, 16);  // the size of the format chunk's fields below
  put_u16(at, 1);   // integer PCM
  put_u16(at, 1);   // mono
  put_u32(at, sample_rate);
  put_u32(at, 2 * sample_rate);  // bytes a second
  put_u16(at, 2);                // bytes a frame
  put_u16(at, 16);               // bits a sample
  put_tag("data");
  put_u32(at, 2 * samples);
  return header;
}

tl::expected<void, std::string> stream_wav(int fd, const ConfigRef& config,
                                           const std::vector<BlockPtr>& blocks,
                                           const TapeFlow& order, AudioFormat format) {
  if (format == AudioFormat::Flac) return stream_flac(fd, config, blocks, order);
  if (surely_too_long(config, blocks, order)) return write_failure(format, too_long_for_wav());
  const std::uint64_t samples = count_samples(config, blocks, order);
  if (samples > kMaxWavSamples) return write_failure(format, too_long_for_wav());
  const auto header = wav_header(config->sample_rate, static_cast<std::uint32_t>(samples));
  if (auto written = write_all(fd, std::as_bytes(std::span(header))); !written) {
    const std::string error = write_error(written.error());
    if (error.empty()) return tl::unexpected(error);
    return write_failure(format, error);
  }
  static_assert(std::endian::native == std::endian::little,
                "16-bit samples go out as they lie in memory; a WAV file wants them little-endian");
  const auto put_samples =
      [fd](std::span<const std::int16_t> pcm) -> tl::expected<void, std::string> {
    return write_all(fd, std::as_bytes(pcm)).map_error(write_error);
  };
  const auto writer = std::make_unique<PcmWriter<decltype(put_samples)>>(
      put_samples, kPcm16Scale * output_gain(*config));
  auto written = each_waveform(config, blocks, order,
                               [&](Waveform& waveform) { return writer->put(waveform); });
  if (written) written = writer->flush();
  if (!written && !written.error().empty()) return write_failure(format, written.error());
  return written;
}

}  // namespace zarvel
