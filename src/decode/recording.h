// Reads a recording through libsndfile (WAV, FLAC, AIFF, Ogg, ...; "-" is standard input) and
// gives one channel of it as float samples, a piece at a time.
#ifndef ZARVEL_DECODE_RECORDING_H_
#define ZARVEL_DECODE_RECORDING_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "text/failure.h"

namespace zarvel {

inline constexpr std::uint32_t kMinRecordingRate = 8000;

struct RecordingInfo {
  std::uint32_t sample_rate = 0;
  int channels = 0;
  int channel = 0;                      // the one decoded, from 0
  std::optional<std::uint64_t> frames;  // unknown for a stream
};

// Reads `name`; `channel` (from 0) picks one, else the one with the stronger signal, judged
// on the first ten seconds. `start` is told the recording's facts before the first samples go
// to `sink`. Fails with the reason when the file does not open or read, its rate is below
// 8000 Hz, or the channel asked for does not exist (a usage error).
Result<RecordingInfo> read_recording(const std::string& name, std::optional<int> channel,
                                     const std::function<void(const RecordingInfo&)>& start,
                                     const std::function<void(std::span<const float>)>& sink);

}  // namespace zarvel

#endif  // ZARVEL_DECODE_RECORDING_H_
