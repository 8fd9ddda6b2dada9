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
#include "commands/convert.h"
#include "commands/inspect.h"
#include "commands/play.h"
#include "tape/tape_file.h"
#include "waveform/config.h"

namespace zarvel {
namespace {

// Opens the tape for reading; a directory counts as unopenable.
Result<FilePtr> open_tape(const std::string& file_name) {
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
  return tl::unexpected(Failure{fmt::format("Couldn't open {}: {}", file_name, strerror(error))});
}

// Reads the tape and runs the command on it.
Result<> run(const Command& command) {
  Result<FilePtr> file = open_tape(file_name_of(command));
  if (!file) return tl::unexpected(std::move(file.error()));
  const ConfigRef config = make_config(config_for(command));
  Result<TzxData> tape = read_tape_file(std::move(*file), file_name_of(command));
  if (!tape) return tl::unexpected(std::move(tape.error()));
  if (const auto* args = std::get_if<ConvertArgs>(&command)) {
    return convert(wav_path_for(args->file.file_name, args->output_file_name), config,
                   std::move(*tape), args->follow_flow);
  }
  if (const auto* args = std::get_if<InspectArgs>(&command)) {
    return inspect(args->file.file_name, config, args->waveforms, *tape, stdout,
                   args->json ? ListingFormat::Json : ListingFormat::Text, args->follow_flow);
  }
  const auto& args = std::get<PlayArgs>(command);
  return play(args.file.file_name, config, std::move(*tape),
              PlayOptions{.follow_flow = args.follow_flow, .machine_48k = !args.not_48k});
}

// The one place a failure is told: its message on standard error, after anything the
// command wrote on standard output. Gives the exit status.
int report(const Failure& failure) {
  std::fflush(stdout);
  if (!failure.message.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(failure.message.size()),
                 failure.message.data());
  }
  return failure.status;
}

}  // namespace
}  // namespace zarvel

int main(int argc, char** argv) {
  using namespace zarvel;
  // A closed pipe (inspect | head) shows up as a write error, handled where it happens.
  ::signal(SIGPIPE, SIG_IGN);
  const auto cli = parse_command_line(argc, argv);  // help, version and usage errors: a status
  if (!cli) return report(cli.error());
  if (!cli->command) return report(Failure{"Filename not supplied"});
  const Result<> done = run(*cli->command);
  if (!done) return report(done.error());
  return kExitSuccess;
}
