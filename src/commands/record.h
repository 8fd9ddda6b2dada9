// record: decode's live form. A capture device is recorded and decoded as it plays, until q
// or Ctrl+C (a signal without a terminal) or a time limit; then the tape is written with the
// same report as decode's, and the recording itself kept when asked.
#ifndef ZARVEL_COMMANDS_RECORD_H_
#define ZARVEL_COMMANDS_RECORD_H_

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/decoded_tape.h"
#include "text/failure.h"
#include "waveform/config.h"

namespace zarvel {

// The rate the device is recorded at; SDL converts from the device's own.
inline constexpr std::uint32_t kRecordRate = 44100;

struct RecordOptions {
  std::optional<std::string> output;
  std::optional<Platform> platform;
  // The capture device's name, or a unique part of it; the default device when absent.
  std::optional<std::string> device;
  std::optional<std::string> keep_audio;  // .wav or .flac by the extension
  std::optional<std::uint32_t> seconds;   // stops by itself after that long
  bool json = false;
};

// The tape's name when -o is not given: "recording-YYYYMMDD-HHMMSS" of the local time `now`,
// with .tzx (.cdt for the CPC).
std::filesystem::path default_record_name(std::time_t now, std::optional<Platform> platform);

// Where the tape goes (-o or `default_record_name` at `now`), checked with the kept audio's
// name: a usage failure for a tape name of no known format, a lossy audio format, or the audio
// to be kept under the tape's own name.
Result<DecodeTarget> record_target(const RecordOptions& options, std::time_t now);

// Records until the user stops it: with standard input and output a terminal, in a live view
// that q or Ctrl+C ends; without one, until SIGINT, SIGTERM or SIGHUP. A time limit ends it
// either way. Set-up failures (a name that picks no device, a folder that cannot be written)
// come back before anything is recorded. Then as decode: the report on `report` (and on `json`
// when asked), status 1 when a block failed its checksum, a stretch was kept raw or nothing was
// found. A device lost while recording ends it with what was found written, then the failure
// "Error: audio input lost: <reason>".
Result<> record(const RecordOptions& options, std::FILE* report, std::FILE* json);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_RECORD_H_
