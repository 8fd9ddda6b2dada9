// Converting many tapes in one run: each into a WAV file of its own, several at once. A
// tape that fails is told by name and the others go on.
#ifndef ZARVEL_COMMANDS_CONVERT_BATCH_H_
#define ZARVEL_COMMANDS_CONVERT_BATCH_H_

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tape/tzx_data.h"
#include "text/failure.h"
#include "wav/wav_writer.h"
#include "waveform/config.h"

namespace zarvel {

struct BatchTape {
  std::string file_name;  // as it was typed
  ConfigRef config;
  std::filesystem::path output;
  bool follow_flow = false;
  std::optional<AudioFormat> format;  // else as the output's extension asks
};

// Opens and reads one tape by its name, as a single conversion does, handing the blocks it
// cannot read to `report`.
using TapeLoader =
    std::function<Result<TzxData>(const std::string& file_name, const BlockFailureSink& report)>;
// Tells the user something about one tape: why it failed, or the blocks that could not be
// read; called by one thread at a time, with the progress line out of the way.
using TapeMessageSink =
    std::function<void(const std::string& file_name, const std::string& message)>;

struct BatchOptions {
  unsigned jobs = 1;     // tapes converted at once
  int progress_fd = -1;  // a terminal to draw the progress line on; -1 for none
};

// The WAV file of each tape: beside it, or in the folder `output_file_name` names (ending in
// "/"). A folder that is not there, and an output that is not a folder, are failures: several
// WAV files cannot share one name.
Result<std::vector<std::filesystem::path>> batch_outputs(
    std::span<const std::string> file_names, const std::optional<std::string>& output_file_name,
    AudioFormat format = AudioFormat::Wav);

// Converts every tape, `jobs` at a time, the largest first so that no long one is left to the
// end. A tape whose output another tape before it has too fails without being read. Each
// failure and warning is given to `tell` as it happens; the result is a failure that counts
// the tapes not converted, when there are any.
Result<> convert_batch(std::span<const BatchTape> tapes, const BatchOptions& options,
                       const TapeLoader& load, const TapeMessageSink& tell);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_CONVERT_BATCH_H_
