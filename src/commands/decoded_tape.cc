/*
 * Takes a recording from samples to a tape file and a report. Each piece pushed goes to the
 * decoder, which for a CSW target also hands its pulses to a recorder; the other formats are built
 * from the found blocks alone. Finishing ends the decoder, builds the file image in memory, writes
 * it, then prints the text report and, if asked, the JSON one. The verdict comes last, so a
 * doubtful decoding still leaves its tape and report behind.
 */
#include "commands/decoded_tape.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tape/tape_writer.h"
#include "text/display_text.h"
#include "wav/output_file.h"

namespace zarvel {

// The whole recording as pulses for a CSW file: each edge at its sample, rounded once.
class PulseRecorder {
 public:
  explicit PulseRecorder(std::uint32_t sample_rate) : rate_(sample_rate) {}
  // Rounds each edge's position from the start of the recording, not each pulse's length, so
  // rounding errors do not add up: edges at 10.4 and 20.8 samples land on 10 and 21, giving runs
  // of 10 and 11.
  void add(const Pulse& pulse) {
    // Only the first pulse sets the level; the file image is given this one starting level beside
    // the run lengths.
    if (!first_level_) first_level_ = pulse.high;
    const auto edge =
        static_cast<std::uint64_t>(std::llround((pulse.start + pulse.t_states) * rate_ / kClockHz));
    // The test keeps the unsigned difference from wrapping when an edge does not lie past the last
    // one. The length is capped at 32 bits, as that is what the encoder is given.
    if (edge > edge_)
      encoder_.add(static_cast<std::uint32_t>(std::min<std::uint64_t>(edge - edge_, 0xFFFFFFFFu)));
    edge_ = std::max(edge_, edge);
  }
  CswEncoder& encoder() { return encoder_; }
  bool first_level_high() const { return first_level_.value_or(false); }

 private:
  std::uint32_t rate_;
  // The furthest edge so far, in samples from the start; it never moves back.
  std::uint64_t edge_ = 0;
  std::optional<bool> first_level_;
  CswEncoder encoder_;
};

namespace {

std::optional<TapeFormat> format_of(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // Lower case first, so "GAME.TZX" is known too. The unsigned char matters: tolower is undefined
  // for negative values, which a plain char can hold in a non-ASCII name.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".tzx" || extension == ".cdt") return TapeFormat::Tzx;
  if (extension == ".tap") return TapeFormat::Tap;
  if (extension == ".pzx") return TapeFormat::Pzx;
  if (extension == ".csw") return TapeFormat::Csw;
  return std::nullopt;
}

// A checksum that holds only with doubtful bits read otherwise says so: those bytes are its
// choice, not the sound's.
std::string repair_text(const FoundBlock& block) {
  if (block.changed_doubts == 0) return "";
  return fmt::format(" with {} doubtful reading{} changed", block.changed_doubts,
                     block.changed_doubts == 1 ? "" : "s");
}

}  // namespace

FoundCounts count_found(std::span<const FoundBlock> found) {
  FoundCounts counts;
  for (const FoundBlock& block : found) {
    // Rawness is tested first, so a raw stretch is counted once and its checksum field is never
    // looked at. Any checksum that is neither failed nor likely counts as ok.
    if (block.raw()) {
      ++counts.raw;
    } else if (block.checksum == Checksum::Failed) {
      ++counts.failed;
    } else if (block.checksum == Checksum::Likely) {
      ++counts.likely;
    } else {
      ++counts.ok;
    }
  }
  return counts;
}

namespace {

std::string block_line(std::size_t number, const FoundBlock& block) {
  if (const auto* pulses = std::get_if<PulsesImage>(&block.image)) {
    return fmt::format(
        "Block {:3}: raw      {:6} pulses at {} to {}, pause {}ms: kept as it "
        "sounded",
        number, pulses->pulses.size(), decode_time_text(block.start_seconds),
        decode_time_text(block.end_seconds), pulses->pause_ms);
  }
  const auto& data = std::get<DataBlockImage>(block.image);
  // Mentioned only when the last byte is not full, which is the unusual case.
  std::string bits =
      data.used_bits == 8 ? "" : fmt::format(" ({} bits in the last)", data.used_bits);
  return fmt::format(
      "Block {:3}: {:8} {:6} bytes{} at {}, pause {}ms (pilot {:.0f}*{}; sync {:.0f}+{:.0f}; "
      "0/1: {:.0f}/{:.0f}), checksum {}{}",
      number, found_kind_name(block), data.data.size(), bits, decode_time_text(block.start_seconds),
      data.pause_ms, block.pilot, block.pilot_pulses, block.sync1, block.sync2, block.zero,
      block.one, checksum_name(block.checksum), repair_text(block));
}

// Full scale, 1.0, gives 0 dB and 0.5 gives about -6.0. Zero has no logarithm, so silence is no
// value, shown as "silent" in text and null in JSON.
std::optional<double> dbfs(float amplitude) {
  if (amplitude <= 0) return std::nullopt;
  return 20.0 * std::log10(amplitude);
}

std::string db_text(std::optional<double> value) {
  return value ? fmt::format("{:.1f} dBFS", *value) : std::string("silent");
}

nlohmann::json json_number(std::optional<double> value) {
  if (!value) return nullptr;
  // Keeps one decimal: -6.02 becomes -6.0.
  return std::round(*value * 10) / 10;
}

// Commits the output only when every byte has been written. The error text is kept outside the
// inner scope, so the output object is already gone when the failure is returned.
Result<> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::optional<std::string> failure;
  {
    auto output = OutputFile::open(path);
    if (!output)
      return tl::unexpected(
          Failure{fmt::format("Cannot open {}: {}", path.string(), output.error())});
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A write may take fewer bytes than asked, so the loop goes on from `done`; one interrupted
      // by a signal before writing anything is tried again.
      const ssize_t wrote = ::write(output->fd(), bytes.data() + done, bytes.size() - done);
      if (wrote < 0) {
        if (errno == EINTR) continue;
        failure = fmt::format("Cannot write {}: {}", path.string(), std::strerror(errno));
        break;
      }
      done += static_cast<std::size_t>(wrote);
    }
    if (!failure) {
      if (auto committed = output->commit(); !committed) {
        failure = fmt::format("Cannot write {}: {}", path.string(), committed.error());
      }
    }
  }
  if (failure) return tl::unexpected(Failure{*failure});
  return {};
}

}  // namespace

Result<DecodeTarget> decode_target_for(std::string_view command, std::filesystem::path path,
                                       std::optional<Platform> platform) {
  const auto format = format_of(path);
  if (!format) {
    return tl::unexpected(
        Failure{fmt::format("{}: cannot tell the tape's format from the name {} (.tzx, .cdt, .tap, "
                            ".pzx or .csw)",
                            command, tape_text(path.string())),
                kExitUsage});
  }
  DecodeTarget target;
  target.format = *format;
  // The given platform wins, then the one the file name tells, then the Spectrum. The name must be
  // read here, before the path is moved away below.
  target.platform = platform.value_or(platform_from_file_name(path).value_or(Platform::ZXSpectrum));
  target.path = std::move(path);
  return target;
}

std::string decode_time_text(double seconds) {
  // Whole minutes are cut off, not rounded: 125.25 seconds is 2 minutes and 5.25 left, "2m
  // 05.25s".
  const auto minutes = static_cast<long>(seconds / 60);
  return fmt::format("{}m {:05.2f}s", minutes, seconds - 60.0 * static_cast<double>(minutes));
}

const char* found_kind_name(const FoundBlock& block) {
  // Must come before std::get, which throws when the image is not a data block.
  if (block.raw()) return "raw";
  return std::get<DataBlockImage>(block.image).standard ? "standard" : "turbo";
}

// The decoder's callback is chosen by testing `pulses_`, so that member must stay declared before
// `decoder_`: members are initialized in declaration order. The callback captures `this`, so the
// object has to stay where it was built.
TapeDecoding::TapeDecoding(const DecodeTarget& target, std::uint32_t sample_rate)
    : target_(target),
      pulses_(target.format == TapeFormat::Csw ? std::make_unique<PulseRecorder>(sample_rate)
                                               : nullptr),
      decoder_(target.platform, sample_rate,
               pulses_ ? std::function<void(const Pulse&)>(
                             [this](const Pulse& pulse) { pulses_->add(pulse); })
                       : std::function<void(const Pulse&)>()) {}

// Defined here because unique_ptr can delete a PulseRecorder only where its full type is known.
TapeDecoding::~TapeDecoding() = default;

Result<> TapeDecoding::finish(const DecodeSource& source, std::FILE* report, std::FILE* json) {
  // Ended before the blocks, the pulses or the sample count are read, as all that follows
  // describes the whole recording.
  decoder_.finish();
  const std::vector<FoundBlock>& found = decoder_.finder().blocks();
  std::vector<std::uint8_t> bytes;
  if (target_.format == TapeFormat::Csw) {
    const std::uint32_t count = pulses_->encoder().pulses();
    auto zrle = pulses_->encoder().finish();
    if (!zrle) return tl::unexpected(Failure{zrle.error()});
    bytes = csw_file_image(source.sample_rate, pulses_->first_level_high(), count, *zrle);
  } else {
    std::vector<BlockImage> images;
    images.reserve(found.size());
    // Images are copied, not moved: the report below still reads the found blocks.
    for (const FoundBlock& block : found) images.push_back(block.image);
    auto image = tape_image(target_.format, images);
    if (!image) {
      return tl::unexpected(Failure{
          fmt::format("Cannot write {}: {}", tape_text(target_.path.string()), image.error())});
    }
    bytes = std::move(*image);
  }
  // A tape that cannot be written ends here, before any report, so "written to" is never printed
  // for it.
  if (auto written = write_file(target_.path, bytes); !written) return written;

  // The report.
  const FoundCounts counts = count_found(found);
  const std::size_t failed = counts.failed, likely = counts.likely, raw = counts.raw;
  const double seconds = static_cast<double>(decoder_.samples()) / source.sample_rate;
  const std::optional<bool> inverted = decoder_.finder().inverted();
  // No value means the decoder could not tell the polarity, which differs from false.
  const char* polarity = !inverted ? "unknown" : *inverted ? "inverted" : "as recorded";
  std::string text = fmt::format(
      "Recording: {}, {} Hz, channel {} of {}, {}\nLevel: {}, noise: {}, polarity: {}\n",
      tape_text(source.name), source.sample_rate, source.channel + 1, source.channels,
      decode_time_text(seconds), db_text(decoder_.level_dbfs()), db_text(decoder_.noise_dbfs()),
      polarity);
  for (std::size_t i = 0; i < found.size(); ++i) {
    text += block_line(i + 1, found[i]) + "\n";
    // Eleven spaces line the detail up with the text after "Block   1: ".
    if (!found[i].detail.empty()) text += fmt::format("{:11}{}\n", "", found[i].detail);
  }
  // Failed and likely blocks are data blocks too: 3 ok, 1 likely, 1 failed and 2 raw read "5 data
  // blocks found, 1 failed its checksum, 1 only likely right, 2 stretches kept raw".
  const std::size_t data_blocks = counts.data_blocks();
  std::string summary =
      fmt::format("{} data block{} found", data_blocks, data_blocks == 1 ? "" : "s");
  if (failed > 0)
    summary += fmt::format(", {} failed {} checksum", failed, failed == 1 ? "its" : "their");
  if (likely > 0) summary += fmt::format(", {} only likely right", likely);
  if (raw > 0) summary += fmt::format(", {} stretch{} kept raw", raw, raw == 1 ? "" : "es");
  text += fmt::format("{}; written to {}\n", summary, tape_text(target_.path.string()));
  std::fputs(text.c_str(), report);
  std::fflush(report);

  if (json) {
    nlohmann::json doc;
    doc["recording"] = tape_text(source.name);
    doc["sample_rate"] = source.sample_rate;
    doc["channel"] = source.channel + 1;
    doc["channels"] = source.channels;
    doc["seconds"] = std::round(seconds * 1000) / 1000;
    doc["level_dbfs"] = json_number(decoder_.level_dbfs());
    doc["noise_dbfs"] = json_number(decoder_.noise_dbfs());
    doc["polarity"] = polarity;
    doc["output"] = tape_text(target_.path.string());
    doc["format"] = std::string(format_name(target_.format));
    if (source.kept_audio) doc["kept_audio"] = tape_text(*source.kept_audio);
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < found.size(); ++i) {
      const FoundBlock& block = found[i];
      nlohmann::json entry;
      entry["number"] = i + 1;
      entry["kind"] = found_kind_name(block);
      entry["start_seconds"] = std::round(block.start_seconds * 1000) / 1000;
      entry["end_seconds"] = std::round(block.end_seconds * 1000) / 1000;
      entry["level_dbfs"] = json_number(dbfs(block.level));
      // The image's type decides the keys: a raw stretch has a pulse count and pause, while bytes,
      // timings and checksum belong to data blocks alone.
      if (const auto* stretch = std::get_if<PulsesImage>(&block.image)) {
        entry["pulses"] = stretch->pulses.size();
        entry["pause_ms"] = stretch->pause_ms;
      } else {
        const auto& data = std::get<DataBlockImage>(block.image);
        entry["bytes"] = data.data.size();
        entry["used_bits"] = data.used_bits;
        entry["pause_ms"] = data.pause_ms;
        entry["pilot"] = std::round(block.pilot * 10) / 10;
        entry["pilot_pulses"] = block.pilot_pulses;
        entry["sync1"] = std::round(block.sync1 * 10) / 10;
        entry["sync2"] = std::round(block.sync2 * 10) / 10;
        entry["zero"] = std::round(block.zero * 10) / 10;
        entry["one"] = std::round(block.one * 10) / 10;
        entry["checksum"] = checksum_name(block.checksum);
        entry["changed_doubts"] = block.changed_doubts;
        if (!block.detail.empty()) entry["detail"] = block.detail;
      }
      list.push_back(std::move(entry));
    }
    doc["blocks"] = std::move(list);
    // One line without indentation. Names may hold invalid UTF-8, which the default handler would
    // throw over; here it is replaced.
    const std::string dumped =
        doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Flushed as well, since a full disk may show only when the buffered bytes go out.
    if (std::fwrite(dumped.data(), 1, dumped.size(), json) != dumped.size() ||
        std::fflush(json) != 0) {
      return tl::unexpected(
          Failure{fmt::format("Cannot write the report: {}", std::strerror(errno))});
    }
  }

  // A lone raw stretch passes this test and fails by the next one instead.
  if (data_blocks == 0 && raw == 0) return tl::unexpected(Failure{"No blocks found"});
  // A block only likely right also fails the run. The message is empty because the report has
  // already told what is doubtful; only the exit status is left to give.
  if (failed > 0 || likely > 0 || raw > 0) return tl::unexpected(Failure{"", kExitFailure});
  return {};
}

}  // namespace zarvel
