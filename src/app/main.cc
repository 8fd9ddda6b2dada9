// The entry: parse the command line, open and read the tape, run one command.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "app/cli.h"
#include "app/fatal.h"
#include "commands/command_result.h"
#include "commands/convert.h"
#include "commands/inspect.h"
#include "commands/play.h"
#include "tape/tzx_data.h"
#include "waveform/config.h"

namespace zarvel {
namespace {

// Opens the tape for reading; a directory counts as unopenable.
FilePtr open_tape_or_exit(const std::string& file_name) {
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  int error = errno;
  if (fd >= 0) {
    struct stat info;
    if (::fstat(fd, &info) != 0) {
      error = errno;
    } else if (S_ISDIR(info.st_mode)) {
      error = EISDIR;
    } else if (std::FILE* file = ::fdopen(fd, "rb")) {
      return FilePtr(file);
    } else {
      error = errno;
    }
    ::close(fd);
  }
  fatal(fmt::format("Couldn't open {}: {}", file_name, strerror(error)));
}

CommandResult run(const Command& command, const ConfigRef& config, TzxData tape) {
  if (const auto* args = std::get_if<ConvertArgs>(&command)) {
    return convert(wav_path_for(args->file.file_name, args->output_file_name), config,
                   std::move(tape));
  }
  if (const auto* args = std::get_if<InspectArgs>(&command)) {
    return inspect(args->file.file_name, config, args->waveforms, tape);
  }
  const auto& args = std::get<PlayArgs>(command);
  return play(args.file.file_name, config, std::move(tape));
}

}  // namespace
}  // namespace zarvel

int main(int argc, char** argv) {
  using namespace zarvel;
  // A closed pipe (inspect | head) shows up as a write error, handled where it happens.
  ::signal(SIGPIPE, SIG_IGN);
  const auto cli = parse_command_line(argc, argv);
  if (!cli) return cli.error();
  if (!cli->command) fatal("Filename not supplied");
  const Command& command = *cli->command;
  FilePtr file = open_tape_or_exit(file_name_of(command));
  const ConfigRef config = make_config(config_for(command));
  TzxData tape = read_tzx(std::move(file));
  if (const CommandResult result = run(command, config, std::move(tape)); !result) {
    if (!result.error().description.empty()) {
      fmt::print(stderr, "Error: {}\n", result.error().description);
    }
    return kExitFailure;
  }
  return 0;
}
