// A recording kept as it is made: mono 16-bit samples in a WAV or FLAC file, written a piece
// at a time through an OutputFile, so the target is replaced only by a complete file.
#ifndef ZARVEL_WAV_RECORDING_FILE_H_
#define ZARVEL_WAV_RECORDING_FILE_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "wav/wav_writer.h"

namespace zarvel {

class RecordingFile {
 public:
  // Opens `path` for a recording at `sample_rate`; the error is a complete message ("Cannot
  // open NAME: reason").
  static tl::expected<std::unique_ptr<RecordingFile>, std::string> open(
      const std::filesystem::path& path, AudioFormat format, std::uint32_t sample_rate);
  // Without `commit`, the target stays as it was.
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Appends samples of full scale ±1 (louder ones are clipped). After a failure the rest is
  // not written and `commit` gives the failure.
  void write(std::span<const float> samples);
  // Completes the file and makes it the target; "Cannot write NAME: reason" on a failure.
  tl::expected<void, std::string> commit();

 private:
  struct State;
  explicit RecordingFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zarvel

#endif  // ZARVEL_WAV_RECORDING_FILE_H_
