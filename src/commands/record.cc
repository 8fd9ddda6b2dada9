#include "commands/record.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "commands/play_keys.h"
#include "commands/record_screen.h"
#include "play/audio_input.h"
#include "play/sdl_audio.h"
#include "terminal/inline_view.h"
#include "terminal/stop_request.h"
#include "terminal/terminal.h"
#include "terminal/terminal_session.h"
#include "text/display_text.h"
#include "wav/output_file.h"
#include "wav/recording_file.h"

namespace zarvel {
namespace {

constexpr auto kTurnSleep = std::chrono::milliseconds(20);
constexpr std::string_view kDefaultInput = "the default input";

Duration duration_of(std::uint64_t samples, std::uint32_t rate) {
  return Duration(static_cast<std::int64_t>(samples * 1'000'000'000ull / rate));
}

// Whether two names lead to one file, whether it exists yet or not.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  const auto resolved = [&](const std::filesystem::path& path) {
    const auto absolute = std::filesystem::absolute(path, error);
    const auto canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
  };
  return resolved(a) == resolved(b);
}

// Whether the tape can be written where it goes, found out before the recording rather than
// after it: a temporary file is made there and removed. A target that is not a regular file
// (a FIFO, a device) is not opened before its time.
Result<> check_writable(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return {};
  auto probe = OutputFile::open(path);
  if (!probe) {
    return tl::unexpected(
        Failure{fmt::format("Cannot open {}: {}", tape_text(path.string()), probe.error())});
  }
  return {};
}

// The recording under way: what comes from the device goes to the decoder and to the kept
// audio, up to the time limit.
class Capture {
 public:
  Capture(AudioInput& input, TapeDecoding& decoding, RecordingFile* kept,
          std::optional<std::uint32_t> seconds)
      : input_(input), decoding_(decoding), kept_(kept) {
    if (seconds) limit_ = std::uint64_t{*seconds} * input.sample_rate();
  }

  // Takes what the device has recorded; false once the time limit is reached.
  bool turn() {
    input_.take(samples_);
    std::span<const float> piece(samples_);
    if (limit_) piece = piece.first(std::min<std::uint64_t>(piece.size(), *limit_ - recorded_));
    if (kept_) kept_->write(piece);
    decoding_.push(piece);
    recorded_ += piece.size();
    const std::string_view state = decoding_.decoder().finder().state_name();
    if (state != state_) {
      state_ = state;
      state_since_ = recorded_;
    }
    return !limit_ || recorded_ < *limit_;
  }

  RecordFrame frame() const {
    const Decoder& decoder = decoding_.decoder();
    const std::uint32_t rate = input_.sample_rate();
    RecordFrame frame;
    frame.elapsed = duration_of(recorded_, rate);
    const float envelope = decoder.envelope();
    if (envelope > EdgeDetector::kFloor) frame.level = 20.0 * std::log10(envelope);
    frame.state = std::string(state_);
    frame.in_state = duration_of(recorded_ - state_since_, rate);
    const std::vector<FoundBlock>& found = decoder.finder().blocks();
    frame.found = found.size();
    frame.counts = count_found(found);
    if (!found.empty()) frame.last = found_summary(found.size(), found.back());
    return frame;
  }

 private:
  AudioInput& input_;
  TapeDecoding& decoding_;
  RecordingFile* kept_;
  std::optional<std::uint64_t> limit_;
  std::uint64_t recorded_ = 0;
  std::vector<float> samples_;
  std::string_view state_ = "searching";
  std::uint64_t state_since_ = 0;
};

// Why the recording ended, when not by the user or the time limit: the device's loss, or a
// terminal's failure. What was recorded is written either way.
struct Ending {
  std::optional<std::string> lost;
  std::optional<Failure> terminal;
};

Ending record_quietly(AudioInput& input, Capture& capture) {
  const StopRequest stop;
  while (!stop.asked()) {
    if (std::optional<std::string> lost = input.lost()) return Ending{lost, std::nullopt};
    if (!capture.turn()) return {};
    std::this_thread::sleep_for(kTurnSleep);
  }
  capture.turn();
  return {};
}

// "Error: <reason>" for a terminal error; nothing for one not worth a word (a closed pipe).
Failure terminal_failure(const Failure& error) {
  return Failure{error.message.empty() ? "" : "Error: " + error.message};
}

Ending record_in_view(AudioInput& input, Capture& capture, const Line& title) {
  Terminal terminal;
  const TerminalSignalGuard signals;
  // Over the guard's handlers: a kill or a closed terminal still writes what was found.
  const StopRequest stop;
  Ending ending;
  // The view outlives the session, whose clean-up writes below it.
  std::optional<InlineView> view;
  TerminalSession session(terminal);
  const auto run = [&]() -> TerminalResult<void> {
    if (TerminalResult<void> started = session.start(); !started) return started;
    TerminalResult<InlineView> created = InlineView::create(terminal, kRecordViewRows);
    if (!created) return tl::unexpected(created.error());
    view.emplace(std::move(*created));
    session.attach(*view);
    while (!stop.asked()) {
      if ((ending.lost = input.lost())) return {};
      const bool more = capture.turn();
      const RecordFrame frame = capture.frame();
      TerminalResult<void> drawn =
          view->draw([&](Buffer& buffer) { render_record_frame(buffer, title, frame); });
      if (!drawn || !more) return drawn;
      const TerminalResult<std::optional<KeyEvent>> key = terminal.next_key(kTurnSleep);
      if (!key) return tl::unexpected(key.error());
      if (*key && play_action(**key) == PlayAction::Finish) break;
    }
    capture.turn();
    return {};
  };
  TerminalResult<void> ran = run();
  TerminalResult<void> finished = session.finish();
  if (!ran) {
    ending.terminal = terminal_failure(ran.error());
  } else if (!finished) {
    ending.terminal = terminal_failure(finished.error());
  }
  return ending;
}

}  // namespace

std::filesystem::path default_record_name(std::time_t now, std::optional<Platform> platform) {
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return fmt::format("recording-{}.{}", stamp, platform == Platform::AmstradCPC ? "cdt" : "tzx");
}

Result<DecodeTarget> record_target(const RecordOptions& options, std::time_t now) {
  Result<DecodeTarget> target =
      decode_target_for("record",
                        options.output ? std::filesystem::path(*options.output)
                                       : default_record_name(now, options.platform),
                        options.platform);
  if (!target || !options.keep_audio) return target;
  if (const auto format = audio_format_for(*options.keep_audio); !format) {
    return tl::unexpected(Failure{"record: --keep-audio: " + format.error(), kExitUsage});
  }
  if (same_file(target->path, *options.keep_audio)) {
    return tl::unexpected(
        Failure{fmt::format("record: the tape and the kept audio cannot both be {}",
                            tape_text(target->path.string())),
                kExitUsage});
  }
  return target;
}

Result<> record(const RecordOptions& options, std::FILE* report, std::FILE* json) {
  const Result<DecodeTarget> target = record_target(options, std::time(nullptr));
  if (!target) return tl::unexpected(target.error());
  if (Result<> writable = check_writable(target->path); !writable) return writable;

  Result<std::unique_ptr<AudioInput>> input = open_audio_input(kRecordRate, options.device);
  if (!input) return tl::unexpected(input.error());
  std::unique_ptr<RecordingFile> kept;
  if (options.keep_audio) {
    auto opened = RecordingFile::open(*options.keep_audio, *audio_format_for(*options.keep_audio),
                                      kRecordRate);
    if (!opened) return tl::unexpected(Failure{opened.error()});
    kept = std::move(*opened);
  }
  TapeDecoding decoding(*target, kRecordRate);
  Capture capture(**input, decoding, kept.get(), options.seconds);
  const std::string device =
      (*input)->device_name().empty() ? std::string(kDefaultInput) : (*input)->device_name();

  Ending ending;
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    ending = record_in_view(**input, capture,
                            record_title(tape_text(device), tape_text(target->path.string())));
  } else {
    ending = record_quietly(**input, capture);
  }
  input->reset();  // the device is closed before the files are written

  const tl::expected<void, std::string> kept_written =
      kept ? kept->commit() : tl::expected<void, std::string>{};
  DecodeSource source{device, kRecordRate, 0, 1, std::nullopt};
  if (kept && kept_written) source.kept_audio = options.keep_audio;
  Result<> written = decoding.finish(source, report, options.json ? json : nullptr);
  if (kept && kept_written) {
    std::fprintf(report, "The recording is kept in %s\n", tape_text(*options.keep_audio).c_str());
    std::fflush(report);
  }
  if (!kept_written) return tl::unexpected(Failure{kept_written.error()});
  if (ending.lost) return tl::unexpected(Failure{"Error: audio input lost: " + *ending.lost});
  if (ending.terminal) return tl::unexpected(*ending.terminal);
  return written;
}

}  // namespace zarvel
