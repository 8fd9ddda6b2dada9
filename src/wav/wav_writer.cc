#include "wav/wav_writer.h"

#include <sndfile.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "signal/tape_signal.h"

namespace zarvel {
namespace {

// Samples are gathered across waveforms into chunks of this many, one write each, so a short
// waveform (a sync pair) costs no write of its own.
constexpr std::size_t kChunk = 32768;

tl::expected<void, std::string> copy_all(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) < 0) return tl::unexpected(std::string(strerror(errno)));
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return tl::unexpected(std::string(strerror(errno)));
    if (got == 0) return {};
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return tl::unexpected(std::string(strerror(errno)));
      done += put;
    }
  }
}

tl::unexpected<std::string> write_failure(const std::string& error) {
  return tl::unexpected(fmt::format("Cannot write output wav file: {}", error));
}

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// Drains waveforms into a WAV file through one reused chunk.
class PcmWriter {
 public:
  explicit PcmWriter(SNDFILE* wav) : wav_(wav) {}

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

  // Writes the samples gathered so far.
  tl::expected<void, std::string> flush() {
    const std::size_t count = used_;
    used_ = 0;
    // The RIFF size field counts 36 header bytes and two bytes a sample; past that the
    // file's sizes would wrap and players would read a short or garbled file.
    if (count > kMaxWavSamples - written_) {
      return tl::unexpected(fmt::format(
          "the signal is longer than a WAV file can hold ({} samples)", kMaxWavSamples));
    }
    to_pcm16(std::span(samples_).first(count), pcm_);
    if (sf_write_short(wav_, pcm_.data(), static_cast<sf_count_t>(count)) !=
        static_cast<sf_count_t>(count)) {
      return tl::unexpected(std::string(sf_strerror(wav_)));
    }
    written_ += count;
    return {};
  }

 private:
  SNDFILE* wav_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  std::array<float, kChunk> samples_;
  std::array<std::int16_t, kChunk> pcm_;
};

}  // namespace

std::int16_t to_pcm16(float sample) {
  return static_cast<std::int16_t>(std::clamp(sample * 32767.0f, -32768.0f, 32767.0f));
}

void to_pcm16(std::span<const float> in, std::span<std::int16_t> out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight at a time: the clamp is done on floats, so the saturating pack that narrows the
  // truncated values to 16 bits never changes one.
  const __m128 scale = _mm_set1_ps(32767.0f);
  const __m128 low = _mm_set1_ps(-32768.0f);
  const __m128 high = _mm_set1_ps(32767.0f);
  const auto convert = [&](const float* from) {
    const __m128 scaled = _mm_mul_ps(_mm_loadu_ps(from), scale);
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(scaled, low), high));
  };
  for (; i + 8 <= in.size(); i += 8) {
    const __m128i packed = _mm_packs_epi32(convert(&in[i]), convert(&in[i + 4]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[i]), packed);
  }
#endif
  for (; i < in.size(); ++i) out[i] = to_pcm16(in[i]);
}

tl::expected<void, std::string> write_wav(int fd, const ConfigRef& config,
                                          const std::vector<BlockPtr>& blocks,
                                          std::span<const std::size_t> order) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(std::min<std::uint32_t>(config->sample_rate, INT32_MAX));
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::unique_ptr<SNDFILE, SndfileCloser> wav(sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE));
  if (!wav)
    return tl::unexpected(fmt::format("Cannot open output wav file: {}", sf_strerror(nullptr)));
  // On the heap: two chunks are too large for a thread's stack to carry lightly.
  const auto writer = std::make_unique<PcmWriter>(wav.get());
  TapeSignal signal(config);
  for (const std::size_t index : order) {
    for (const WaveformPtr& waveform : signal.next(*blocks[index])) {
      if (auto written = writer->put(*waveform); !written) return write_failure(written.error());
    }
  }
  if (auto written = writer->flush(); !written) return write_failure(written.error());
  // Closing writes the header's size fields; a failure there is a failed write too.
  if (sf_close(wav.release()) != 0) return write_failure(strerror(errno));
  return {};
}

tl::expected<void, std::string> write_wav_unseekable(int fd, const ConfigRef& config,
                                                     const std::vector<BlockPtr>& blocks,
                                                     std::span<const std::size_t> order) {
  std::FILE* aside = std::tmpfile();
  if (!aside)
    return tl::unexpected(fmt::format("Cannot open output wav file: {}", strerror(errno)));
  auto written = write_wav(fileno(aside), config, blocks, order);
  if (written) {
    written = copy_all(fileno(aside), fd).map_error([](std::string e) {
      return fmt::format("Cannot write output wav file: {}", e);
    });
  }
  std::fclose(aside);
  return written;
}

}  // namespace zarvel
