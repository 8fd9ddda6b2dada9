#include "commands/convert.h"

#include <string>

#include <fmt/format.h>

#include "signal/tape_flow.h"
#include "wav/output_file.h"
#include "wav/wav_writer.h"

namespace zarvel {

std::filesystem::path wav_path_for(const std::string& tape_file_name,
                                   const std::optional<std::string>& output_file_name) {
  if (output_file_name) return *output_file_name;
  return std::filesystem::path(tape_file_name).replace_extension("wav");
}

Result<> convert(const std::filesystem::path& path, const ConfigRef& config, TzxData tape,
                 bool follow_flow) {
  const auto order = play_order(tape.blocks, follow_flow);
  if (!order) return tl::unexpected(Failure{fmt::format("Error: {}", order.error())});
  std::string failure;
  {
    auto output = OutputFile::open(path);
    if (!output) {
      failure = fmt::format("Cannot open output wav file: {}", output.error());
    } else {
      auto written = output->seekable()
                         ? write_wav(output->fd(), config, tape.blocks, *order)
                         : write_wav_unseekable(output->fd(), config, tape.blocks, *order);
      if (written) {
        written = output->commit().map_error(
            [](std::string e) { return fmt::format("Cannot write output wav file: {}", e); });
      }
      if (!written) failure = written.error();
    }
  }  // an unfinished temporary file is gone before the failure is told
  if (!failure.empty()) return tl::unexpected(Failure{failure});
  return {};
}

}  // namespace zarvel
