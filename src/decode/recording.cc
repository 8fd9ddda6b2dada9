/*
 * Opens a recording, checks its rate and channels, settles on one channel and passes that
 * channel's samples to `sink` in order. Where the channel has to be chosen, the frames read to
 * judge it are kept and sent first, so the input is never rewound and a pipe works too. A read
 * error is returned only after the samples before it have gone out, so a caller may get both.
 */
#include "decode/recording.h"

#include <sndfile.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <fmt/format.h>

namespace zarvel {
namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

constexpr std::size_t kPieceFrames = 1 << 14;
constexpr double kJudgeSeconds = 10.0;

// The channel whose signal varies most (its mean taken out, so an offset does not count).
int stronger_channel(std::span<const float> frames, int channels) {
  int best = 0;
  double best_power = -1;
  const std::size_t count = frames.size() / channels;
  if (count == 0) return 0;
  for (int c = 0; c < channels; ++c) {
    double sum = 0, squares = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const double x = frames[i * channels + c];
      sum += x;
      squares += x * x;
    }
    const double mean = sum / count;
    // This is the variance: a channel stuck at 0.5 gets 0.25 - 0.25 = 0 and loses to one swinging
    // evenly between -0.1 and 0.1, which gets 0.01. Among equals the lowest channel stays.
    const double power = squares / count - mean * mean;
    if (power > best_power) {
      best_power = power;
      best = c;
    }
  }
  return best;
}

}  // namespace

Result<RecordingInfo> read_recording(const std::string& name, std::optional<int> channel,
                                     const std::function<void(const RecordingInfo&)>& start,
                                     const std::function<void(std::span<const float>)>& sink) {
  SF_INFO sf_info{};
  // SF_FALSE leaves standard input open when the file is closed.
  std::unique_ptr<SNDFILE, SndfileCloser> file(
      name == "-" ? sf_open_fd(STDIN_FILENO, SFM_READ, &sf_info, SF_FALSE)
                  : sf_open(name.c_str(), SFM_READ, &sf_info));
  if (!file) {
    return tl::unexpected(Failure{fmt::format("Couldn't read {}: {}", name, sf_strerror(nullptr))});
  }
  RecordingInfo info;
  info.sample_rate = static_cast<std::uint32_t>(sf_info.samplerate);
  info.channels = sf_info.channels;
  if (sf_info.seekable && sf_info.frames >= 0) info.frames = sf_info.frames;
  if (sf_info.samplerate < static_cast<int>(kMinRecordingRate) || sf_info.channels < 1) {
    return tl::unexpected(
        Failure{fmt::format("{}: a recording at {} Hz is too coarse to decode (8000 Hz at least)",
                            name, sf_info.samplerate)});
  }
  if (channel && *channel >= info.channels) {
    return tl::unexpected(
        Failure{fmt::format("{} has {} channel{}: there is no channel {}", name, info.channels,
                            info.channels == 1 ? "" : "s", *channel + 1),
                kExitUsage});
  }
  const int channels = info.channels;
  std::vector<float> frames;
  std::size_t judged = 0;  // frames read ahead to choose the channel
  if (channel) {
    info.channel = *channel;
  } else if (channels > 1) {
    const auto wanted = static_cast<std::size_t>(kJudgeSeconds * info.sample_rate);
    frames.resize(wanted * channels);
    // A read may bring fewer frames than asked for, so it repeats; a recording shorter than the
    // judging time is judged on what it has.
    while (judged < wanted) {
      const sf_count_t got = sf_readf_float(file.get(), frames.data() + judged * channels,
                                            static_cast<sf_count_t>(wanted - judged));
      if (got <= 0) break;
      judged += static_cast<std::size_t>(got);
    }
    frames.resize(judged * channels);
    info.channel = stronger_channel(frames, channels);
  }
  if (start) start(info);
  std::vector<float> mono;
  // `mono` is overwritten by the next piece, so `sink` must use or copy the samples before it
  // returns.
  const auto give = [&](std::span<const float> interleaved) {
    const std::size_t count = interleaved.size() / channels;
    mono.resize(count);
    for (std::size_t i = 0; i < count; ++i) mono[i] = interleaved[i * channels + info.channel];
    sink(mono);
  };
  // Ten seconds at 44100 Hz, 441000 frames, go out as 26 pieces of 16384 and one of 15016. With
  // nothing read ahead the loop does not run.
  for (std::size_t at = 0; at < judged; at += kPieceFrames) {
    const std::size_t count = std::min(kPieceFrames, judged - at);
    give(std::span<const float>(frames).subspan(at * channels, count * channels));
  }
  // The buffer shrinks to one piece here, as the frames read ahead are no longer needed.
  frames.assign(kPieceFrames * channels, 0.0f);
  frames.shrink_to_fit();
  while (true) {
    const sf_count_t got =
        sf_readf_float(file.get(), frames.data(), static_cast<sf_count_t>(kPieceFrames));
    if (got <= 0) break;
    give(std::span<const float>(frames).first(static_cast<std::size_t>(got) * channels));
  }
  // The loop above ends alike at the recording's end and on a failed read; only the error state
  // tells them apart.
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    return tl::unexpected(
        Failure{fmt::format("Couldn't read {}: {}", name, sf_strerror(file.get()))});
  }
  return info;
}

}  // namespace zarvel
