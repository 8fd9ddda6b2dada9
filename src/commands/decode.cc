/*
 * Connects a recording reader to a tape decoder. The target is settled before any audio is read,
 * so a bad name fails early. The reader's first callback builds the decoder once the sample rate
 * is known, and its second feeds samples in as they arrive. The tape and reports are written only
 * after the reader returns without failure.
 */
#include "commands/decode.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <span>

#include <fmt/format.h>

#include "decode/recording.h"
#include "terminal/progress_line.h"
#include "text/display_text.h"

namespace zarvel {

Result<DecodeTarget> decode_target(const DecodeOptions& options) {
  if (options.output) return decode_target_for("decode", *options.output, options.platform);
  if (options.recording == "-") {
    return tl::unexpected(Failure{
        "decode: a recording read from standard input needs -o to name the tape", kExitUsage});
  }
  const bool cpc = options.platform == Platform::AmstradCPC;
  // An unset platform is not the CPC, so "side/game.wav" becomes "side/game.tzx" unless the option
  // says CPC.
  return decode_target_for(
      "decode", std::filesystem::path(options.recording).replace_extension(cpc ? "cdt" : "tzx"),
      options.platform);
}

Result<> decode(const DecodeOptions& options, std::FILE* report, std::FILE* json, int progress_fd) {
  const Result<DecodeTarget> target = decode_target(options);
  if (!target) return tl::unexpected(target.error());

  std::unique_ptr<TapeDecoding> decoding;
  std::unique_ptr<ProgressLine> progress;
  std::optional<std::uint64_t> frames;
  auto shown = std::chrono::steady_clock::now();
  const auto start = [&](const RecordingInfo& info) {
    decoding = std::make_unique<TapeDecoding>(*target, info.sample_rate);
    frames = info.frames;
    if (progress_fd >= 0 && ::isatty(progress_fd)) {
      progress = std::make_unique<ProgressLine>(progress_fd);
    }
  };
  // Needs `start` to have run: `decoding` is null until then.
  const auto sink = [&](std::span<const float> samples) {
    decoding->push(samples);
    if (!progress) return;
    const Decoder& decoder = decoding->decoder();
    const auto now = std::chrono::steady_clock::now();
    // At most one redraw in 200 ms, since samples arrive in many small pieces.
    if (now - shown < std::chrono::milliseconds(200)) return;
    shown = now;
    const double seconds = static_cast<double>(decoder.samples()) / decoder.sample_rate();
    std::string done = decode_time_text(seconds);
    // The length may be unknown or zero; then the time stands without a percentage, and nothing is
    // divided by zero.
    if (frames && *frames > 0) {
      done += fmt::format(" ({:.0f}%)", 100.0 * static_cast<double>(decoder.samples()) /
                                            static_cast<double>(*frames));
    }
    progress->show(fmt::format("Decoding {}: {}, {} blocks found, {}", tape_text(options.recording),
                               done, decoder.finder().blocks().size(),
                               decoder.finder().state_name()));
  };
  const Result<RecordingInfo> info =
      read_recording(options.recording, options.channel, start, sink);
  // Ended on both paths before an error or the report is printed.
  progress.reset();
  if (!info) return tl::unexpected(info.error());

  return decoding->finish(DecodeSource{options.recording, info->sample_rate, info->channel,
                                       info->channels, std::nullopt},
                          report, options.json ? json : nullptr);
}

}  // namespace zarvel
