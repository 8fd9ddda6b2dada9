#include "commands/convert.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "signal/tape_flow.h"
#include "wav/output_file.h"
#include "wav/wav_writer.h"

namespace zarvel {

bool names_folder(std::string_view output_file_name) { return output_file_name.ends_with('/'); }

std::filesystem::path wav_path_for(const std::string& tape_file_name,
                                   const std::optional<std::string>& output_file_name,
                                   AudioFormat format) {
  auto beside = std::filesystem::path(tape_file_name).replace_extension(audio_extension(format));
  if (!output_file_name) return beside;
  if (names_folder(*output_file_name)) return *output_file_name / beside.filename();
  return *output_file_name;
}

namespace {

Result<> convert_to_standard_output(const ConfigRef& config, const TzxData& tape,
                                    const TapeFlow& order, AudioFormat format) {
  // A WAV file's bytes would scramble a terminal.
  if (::isatty(STDOUT_FILENO)) {
    return tl::unexpected(Failure{fmt::format(
        "Cannot open output {} file: standard output is a terminal", audio_extension(format))});
  }
  std::fflush(stdout);
  // An empty message stands for a closed pipe: the command ends quietly.
  return stream_wav(STDOUT_FILENO, config, tape.blocks, order, format).map_error([](std::string e) {
    return Failure{std::move(e)};
  });
}

// The writer's message ("Cannot write output wav file: <reason>") with the file it is about.
std::string naming(const std::filesystem::path& path, const std::string& message) {
  const std::size_t colon = message.find(": ");
  if (colon == std::string::npos) return message;
  return fmt::format("{} {}{}", message.substr(0, colon), path.string(), message.substr(colon));
}

}  // namespace

Result<> convert(const std::filesystem::path& path, const ConfigRef& config, TzxData tape,
                 bool follow_flow, std::optional<AudioFormat> format) {
  const auto order = tape_flow(tape.blocks, follow_flow);
  if (!order) return tl::unexpected(Failure{fmt::format("Error: {}", order.error())});
  if (!format) {
    const auto asked = path == kStandardOutput ? AudioFormat::Wav : audio_format_for(path.string());
    if (!asked) return tl::unexpected(Failure{asked.error()});
    format = *asked;
  }
  if (path == kStandardOutput) return convert_to_standard_output(config, tape, *order, *format);
  std::optional<std::string> failure;
  {
    auto output = OutputFile::open(path);
    if (!output) {
      failure = fmt::format("Cannot open output {} file {}: {}", audio_extension(*format),
                            path.string(), output.error());
    } else {
      auto written = output->seekable()
                         ? write_wav(output->fd(), config, tape.blocks, *order, *format)
                         : stream_wav(output->fd(), config, tape.blocks, *order, *format);
      if (written) {
        written = output->commit().map_error([&](std::string e) {
          return fmt::format("Cannot write output {} file: {}", audio_extension(*format), e);
        });
      }
      // An empty message stays empty: a FIFO's reader went away.
      if (!written) failure = written.error().empty() ? "" : naming(path, written.error());
    }
  }  // an unfinished temporary file is gone before the failure is told
  // An empty message: a FIFO's reader went away, which ends the command quietly.
  if (failure) return tl::unexpected(Failure{*failure});
  return {};
}

}  // namespace zarvel
