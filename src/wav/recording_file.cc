/*
 * Streams mono float samples through libsndfile into a descriptor owned by an OutputFile. Opening
 * sets up the encoder, each write converts and encodes one piece, and commit closes the encoder
 * before it commits the output. The first failed write is kept in the shared state, turns later
 * writes into no-ops and is reported by commit.
 */
#include "wav/recording_file.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "wav/fd_file.h"
#include "wav/output_file.h"

namespace zarvel {

// Stays at one heap address for life, because the library keeps a pointer to `target` from the
// open until the close.
struct RecordingFile::State {
  std::filesystem::path path;
  AudioFormat format;
  std::uint32_t sample_rate;
  OutputFile output;
  FdFile target;
  SNDFILE* file = nullptr;
  std::uint64_t written = 0;
  std::vector<std::int16_t> pcm;
  std::optional<std::string> failure;

  ~State() {
    // Runs before the members are destroyed, so `target` and `output` still exist while the
    // library flushes into them.
    if (file) sf_close(file);
  }
};

tl::expected<std::unique_ptr<RecordingFile>, std::string> RecordingFile::open(
    const std::filesystem::path& path, AudioFormat format, std::uint32_t sample_rate) {
  auto output = OutputFile::open(path);
  if (!output)
    return tl::unexpected(fmt::format("Cannot open {}: {}", path.string(), output.error()));
  if (format == AudioFormat::Wav && !output->seekable()) {
    // Its header holds the data's length, known only at the end.
    return tl::unexpected(fmt::format(
        "Cannot write {}: a WAV file cannot be kept where its header cannot be gone back to "
        "(keep it as .flac)",
        path.string()));
  }
  // Read before `output` is moved from in the initializer below, which is evaluated left to right.
  const int fd = output->fd();
  auto state = std::unique_ptr<State>(new State{
      path, format, sample_rate, std::move(*output), FdFile(fd), nullptr, 0, {}, std::nullopt});
  SF_INFO info{};
  // The library's rate is a signed int: 4294967295 would turn negative, so it is capped at
  // 2147483647.
  info.samplerate = static_cast<int>(std::min<std::uint32_t>(sample_rate, INT32_MAX));
  info.channels = 1;
  info.format = (format == AudioFormat::Flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  SF_VIRTUAL_IO io = FdFile::io();
  state->file = sf_open_virtual(&io, SFM_WRITE, &info, &state->target);
  if (!state->file || state->target.error != 0) {
    return tl::unexpected(fmt::format(
        "Cannot open {}: {}", path.string(),
        state->target.error != 0 ? std::strerror(state->target.error) : sf_strerror(nullptr)));
  }
  return std::unique_ptr<RecordingFile>(new RecordingFile(std::move(state)));
}

RecordingFile::RecordingFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

RecordingFile::~RecordingFile() = default;

void RecordingFile::write(std::span<const float> samples) {
  State& s = *state_;
  if (s.failure || samples.empty()) return;
  // A piece that would cross the limit is refused whole: after 2147483600 samples, 29 more fit but
  // 30 fail.
  if (s.format == AudioFormat::Wav && s.written + samples.size() > kMaxWavSamples) {
    s.failure = "a WAV file holds no more than 4 GiB of samples";
    return;
  }
  s.pcm.resize(samples.size());
  // Uses the default scale, with no Config gain: 0.5 becomes 16383.5, stored as 16383.
  to_pcm16(samples, s.pcm);
  const auto count = static_cast<sf_count_t>(s.pcm.size());
  if (sf_write_short(s.file, s.pcm.data(), count) != count || s.target.error != 0) {
    s.failure = s.target.error != 0 ? std::strerror(s.target.error) : sf_strerror(s.file);
    return;
  }
  s.written += samples.size();
}

// Call once, after the last write, since it gives up the encoder.
tl::expected<void, std::string> RecordingFile::commit() {
  State& s = *state_;
  const auto failed = [&](std::string_view reason) {
    return tl::unexpected(fmt::format("Cannot write {}: {}", s.path.string(), reason));
  };
  if (s.failure) return failed(*s.failure);
  // Closing writes the header's size fields; a failure there is a failed write too.
  const int closed = sf_close(s.file);
  // Cleared before any return below, or the destructor would close the handle twice.
  s.file = nullptr;
  if (s.target.error != 0) return failed(std::strerror(s.target.error));
  if (closed != 0) return failed(std::strerror(errno));
  // Must follow the close, so these 42 bytes go out after the library has finished with the
  // descriptor.
  if (s.format == AudioFormat::Flac && s.written == 0) {
    const auto bytes = empty_flac(s.sample_rate);
    if (auto put = write_all(s.output.fd(), std::as_bytes(std::span(bytes))); !put) {
      return failed(std::strerror(put.error()));
    }
  }
  if (auto committed = s.output.commit(); !committed) return failed(committed.error());
  return {};
}

}  // namespace zarvel
