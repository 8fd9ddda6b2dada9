// decode: a recording of a tape's sound back into a tape image, with a report of what was
// found.
#ifndef ZARVEL_COMMANDS_DECODE_H_
#define ZARVEL_COMMANDS_DECODE_H_

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/decoded_tape.h"
#include "text/failure.h"
#include "waveform/config.h"

namespace zarvel {

struct DecodeOptions {
  std::string recording;  // "-": standard input
  std::optional<std::string> output;
  std::optional<Platform> platform;
  std::optional<int> channel;  // from 0
  bool json = false;
};

// Where the tape goes: `-o` or the recording's name with .tzx (.cdt for the CPC), the format
// by the extension. A usage failure for a name of no known format, or no name at all for a
// recording read from standard input.
Result<DecodeTarget> decode_target(const DecodeOptions& options);

// Decodes the recording, writes the tape and tells on `report` what was found (and on `json`,
// when the options ask for it, the same as one JSON document). When `progress_fd` is a
// terminal, a line there shows how far the decoding has come. Fails with status 1 when a block
// failed its checksum, a stretch was kept raw, or nothing was found, after writing the tape.
Result<> decode(const DecodeOptions& options, std::FILE* report, std::FILE* json, int progress_fd);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_DECODE_H_
