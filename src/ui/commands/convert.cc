/*
 * Renders a tape into a mono 16-bit WAV file through libsndfile. convert opens the output,
 * write_wav pulls float samples from the waveforms of each block in turn, and the output is
 * committed only after everything was written. A target that cannot seek is served through a
 * temporary file and copy_all. Errors travel up as strings to convert, which stops the program
 * with them.
 */
#include "ui/commands/convert.h"

#include <fcntl.h>
#include <sndfile.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "main/fatal.h"
#include "ui/commands/output_file.h"

namespace zarvel {
namespace {

constexpr std::size_t kChunk = 16384;

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

tl::expected<void, std::string> copy_all(int from, int to) {
  // Rendering leaves the file offset away from the start, so without this rewind the copy would
  // miss data.
  if (::lseek(from, 0, SEEK_SET) < 0) return tl::unexpected(std::string(strerror(errno)));
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return tl::unexpected(std::string(strerror(errno)));
    if (got == 0) return {};
    // A pipe may accept only part of the buffer; the loop sends the rest from where the last write
    // stopped.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return tl::unexpected(std::string(strerror(errno)));
      done += put;
    }
  }
}

// A target that cannot seek (a FIFO) gets the file rendered aside, then copied in.
tl::expected<void, std::string> write_wav_unseekable(int fd, const ConfigRef& config,
                                                     const TzxData& tape) {
  // The system deletes this file once it is closed, so the fclose below is the whole cleanup on
  // success and failure alike.
  std::FILE* aside = std::tmpfile();
  if (!aside)
    return tl::unexpected(fmt::format("Cannot open output wav file: {}", strerror(errno)));
  auto written = write_wav(fileno(aside), config, tape);
  if (written) {
    written = copy_all(fileno(aside), fd).map_error([](std::string e) {
      return fmt::format("Cannot write output wav file: {}", e);
    });
  }
  std::fclose(aside);
  return written;
}

}  // namespace

std::filesystem::path wav_path_for(const ConvertArgs& args) {
  if (args.output_file_name) return *args.output_file_name;
  // Without an explicit name the WAV goes beside the input: "game.tzx" gives "game.wav", and a
  // name with no extension gains one.
  return std::filesystem::path(args.file.file_name).replace_extension("wav");
}

std::int16_t to_pcm16(float sample) {
  // Clamping comes before the cast because converting an out-of-range float to an integer is
  // undefined. 1.0 gives 32767, -1.0 gives -32767, 1.5 is held at 32767, and fractions are cut
  // toward zero.
  return static_cast<std::int16_t>(std::clamp(sample * 32767.0f, -32768.0f, 32767.0f));
}

tl::expected<void, std::string> write_wav(int fd, const ConfigRef& config, const TzxData& tape) {
  SF_INFO info{};
  // libsndfile takes the rate as a signed int, so larger values are capped instead of turning
  // negative.
  info.samplerate = static_cast<int>(std::min<std::uint32_t>(config->sample_rate, INT32_MAX));
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // SF_FALSE leaves the descriptor open when the handle closes: it belongs to the caller, and
  // write_wav_unseekable still reads from it afterwards.
  std::unique_ptr<SNDFILE, SndfileCloser> wav(sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE));
  if (!wav)
    return tl::unexpected(fmt::format("Cannot open output wav file: {}", sf_strerror(nullptr)));

  std::array<float, kChunk> samples;
  std::array<std::int16_t, kChunk> pcm;
  // The signal level is carried from block to block, so that each one starts from the level where
  // the previous one ended.
  bool level = true;
  for (const BlockPtr& block : tape.blocks) {
    for (const WaveformPtr& waveform : block->waveforms(config, level)) {
      // A count of 0 ends the waveform; a shorter fill is normal, so only the first n samples are
      // converted and written.
      while (const std::size_t n = waveform->fill(samples)) {
        std::transform(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n),
                       pcm.begin(), to_pcm16);
        if (sf_write_short(wav.get(), pcm.data(), static_cast<sf_count_t>(n)) !=
            static_cast<sf_count_t>(n)) {
          return tl::unexpected(
              fmt::format("Cannot write output wav file: {}", sf_strerror(wav.get())));
        }
      }
    }
    level = block->end_level(config, level);
  }
  // Closing writes the header's size fields; a failure there is a failed write too.
  if (sf_close(wav.release()) != 0) {
    return tl::unexpected(fmt::format("Cannot write output wav file: {}", strerror(errno)));
  }
  return {};
}

CommandResult convert(const ConvertArgs& args, const ConfigRef& config, TzxData tape) {
  const std::filesystem::path path = wav_path_for(args);
  // Declared outside the inner scope so that the message outlives the output file.
  std::string failure;
  {
    auto output = OutputFile::open(path);
    if (!output) {
      failure = fmt::format("Cannot open output wav file: {}", output.error());
    } else {
      auto written = output->seekable() ? write_wav(output->fd(), config, tape)
                                        : write_wav_unseekable(output->fd(), config, tape);
      if (written) {
        // Skipped after a failed write, which leaves the destructor to drop the temporary file and
        // keep the old target.
        written = output->commit().map_error(
            [](std::string e) { return fmt::format("Cannot write output wav file: {}", e); });
      }
      if (!written) failure = written.error();
    }
  }  // an unfinished temporary file is gone before the program stops
  if (!failure.empty()) fatal(failure);
  return {};
}

}  // namespace zarvel
