// The command line: five commands and their options, parsed into plain records.
#ifndef ZARVEL_APP_CLI_H_
#define ZARVEL_APP_CLI_H_

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "text/failure.h"
#include "wav/wav_writer.h"
#include "waveform/config.h"

namespace zarvel {

struct ConfigArgs {
  std::optional<Platform> platform;
  std::optional<std::uint32_t> sample_rate;
  std::optional<std::uint32_t> buffer_length_ms;
  std::optional<std::int32_t> playback_duration_percent;
  bool invert = false;
  std::optional<std::uint8_t> volume_percent;
};

struct FileArgs {
  std::string file_name;
};

struct ConvertArgs {
  ConfigArgs config;
  FileArgs file;  // the first tape
  std::optional<std::string> output_file_name;
  bool follow_flow = false;
  // Every tape named, in order (the first is `file`); several make a batch.
  std::vector<std::string> file_names;
  std::optional<std::uint32_t> jobs;  // tapes converted at once
  std::optional<AudioFormat> format;  // else by the output's extension
};

struct InspectArgs {
  FileArgs file;  // the first tape
  std::optional<Platform> platform;
  bool waveforms = false;
  bool follow_flow = false;
  bool json = false;
  // Checks every tape named instead of listing the one.
  bool check = false;
  std::vector<std::string> file_names;
  std::optional<std::uint32_t> jobs;  // tapes checked at once
};

struct PlayArgs {
  ConfigArgs config;
  FileArgs file;
  bool follow_flow = false;
  bool machine_48k = true;  // --machine 48k (the default) or 128k; --not-48k is 128k
  std::optional<std::string> device;
  bool list_devices = false;  // then no tape is named
};

struct DecodeArgs {
  FileArgs file;  // the recording; "-" for standard input
  std::optional<std::string> output_file_name;
  std::optional<Platform> platform;
  std::optional<int> channel;  // from 0
  bool json = false;
};

struct RecordArgs {
  std::optional<std::string> output_file_name;  // else a name of the time it starts
  std::optional<Platform> platform;
  std::optional<std::string> device;
  bool list_devices = false;
  std::optional<std::string> keep_audio;
  std::optional<std::uint32_t> seconds;
  bool json = false;
};

using Command = std::variant<ConvertArgs, InspectArgs, PlayArgs, DecodeArgs, RecordArgs>;

struct Cli {
  std::optional<Command> command;
};

// Parses argv. On help, version or a usage error the text has been printed, and the failure
// has no message and the exit status (kExitSuccess for help and version, else kExitUsage).
Result<Cli> parse_command_line(int argc, const char* const* argv);

// The settings for a command: absent options take their defaults, an absent platform
// comes from the file's extension; inspect takes only the platform.
Config config_for(const Command& command);
// The same for one tape of a convert batch, named `file_name`.
Config config_for(const ConfigArgs& args, const std::string& file_name);

// The file the command reads; empty for record, which reads none.
const std::string& file_name_of(const Command& command);

}  // namespace zarvel

#endif  // ZARVEL_APP_CLI_H_
