// The entry: parse the command line, open and read the tape, run one command.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/cli.h"
#include "commands/check.h"
#include "commands/convert.h"
#include "commands/convert_batch.h"
#include "commands/decode.h"
#include "commands/inspect.h"
#include "commands/play.h"
#include "commands/record.h"
#include "record/read_error.h"
#include "tape/tape_file.h"
#include "terminal/progress_line.h"
#include "wav/output_file.h"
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

// Opens and reads the tape; `report` takes the blocks that cannot be read (a sink, or a
// stream to print them on).
template <typename Report>
Result<TzxData> load_tape(const std::string& file_name, const Report& report) {
  Result<FilePtr> file = open_tape(file_name);
  if (!file) return tl::unexpected(std::move(file.error()));
  return read_tape_file(std::move(*file), file_name, report);
}

// A message on a line of its own on standard error, after anything the command wrote on
// standard output.
void tell(std::string_view message) {
  std::fflush(stdout);
  if (!message.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  }
}

// Ctrl+C, a kill or a closed terminal while convert writes: the temporary files go, the
// targets stay as they were, a batch's progress line is erased, and the signal then ends the
// program as it would have (a shell's status 130 for Ctrl+C).
extern "C" void remove_outputs_and_reraise(int signal_number) {
  remove_unfinished_outputs();
  erase_shown_progress_line();
  // The handler was installed to reset itself, so this ends the program.
  ::raise(signal_number);
}

void remove_outputs_on_interrupt() {
  static constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction action {};
  action.sa_handler = remove_outputs_and_reraise;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (const int signal_number : kInterrupts) {
    struct sigaction previous {};
    // A signal the program was told to ignore (nohup, a background job) stays ignored.
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
}

// Several tapes, each converted to its own WAV file; a failure names its tape.
Result<> run_batch(const ConvertArgs& args) {
  Result<std::vector<std::filesystem::path>> outputs =
      batch_outputs(args.file_names, args.output_file_name, args.format.value_or(AudioFormat::Wav));
  if (!outputs) return tl::unexpected(std::move(outputs.error()));
  std::vector<BatchTape> tapes;
  for (std::size_t i = 0; i < args.file_names.size(); ++i) {
    tapes.push_back({args.file_names[i], make_config(config_for(args.config, args.file_names[i])),
                     (*outputs)[i], args.follow_flow, args.format});
  }
  BatchOptions options;
  options.jobs = args.jobs.value_or(std::max(1u, std::thread::hardware_concurrency()));
  // Progress is for a person watching; a log or a pipe gets only the failures.
  if (::isatty(STDERR_FILENO)) options.progress_fd = STDERR_FILENO;
  return convert_batch(
      tapes, options,
      [](const std::string& file_name, const BlockFailureSink& report) {
        return load_tape(file_name, report);
      },
      [](const std::string& file_name, const std::string& message) {
        tell(fmt::format("{}: {}", file_name, message));
      });
}

// Reads the tape and runs the command on it.
Result<> run(const Command& command) {
  if (std::holds_alternative<ConvertArgs>(command) || std::holds_alternative<DecodeArgs>(command) ||
      std::holds_alternative<RecordArgs>(command)) {
    remove_outputs_on_interrupt();
  }
  if (const auto* args = std::get_if<RecordArgs>(&command)) {
    if (args->list_devices) return list_devices(AudioDirection::Input);
    return record(RecordOptions{.output = args->output_file_name,
                                .platform = args->platform,
                                .device = args->device,
                                .keep_audio = args->keep_audio,
                                .seconds = args->seconds,
                                .json = args->json},
                  stderr, stdout);
  }
  if (const auto* args = std::get_if<DecodeArgs>(&command)) {
    return decode(DecodeOptions{.recording = args->file.file_name,
                                .output = args->output_file_name,
                                .platform = args->platform,
                                .channel = args->channel,
                                .json = args->json},
                  stderr, stdout, STDERR_FILENO);
  }
  if (const auto* args = std::get_if<ConvertArgs>(&command); args && args->file_names.size() > 1) {
    return run_batch(*args);
  }
  if (const auto* args = std::get_if<InspectArgs>(&command); args && args->check) {
    // A checked tape is told in one line, its first problem included.
    set_report_style(ReportStyle::OneLine);
    return check_tapes(args->file_names,
                       args->jobs.value_or(std::max(1u, std::thread::hardware_concurrency())),
                       [](const std::string& file_name, const BlockFailureSink& report) {
                         return load_tape(file_name, report);
                       });
  }
  if (const auto* args = std::get_if<PlayArgs>(&command); args && args->list_devices) {
    return list_devices(AudioDirection::Output);
  }
  const ConfigRef config = make_config(config_for(command));
  // Each block the reader leaves out is told at once, and kept for a JSON listing.
  const auto* inspect_args = std::get_if<InspectArgs>(&command);
  const bool keep_problems = inspect_args && inspect_args->json;
  std::vector<TapeProblem> problems;
  const BlockFailureSink print = print_failures(stderr);
  Result<TzxData> tape = load_tape(file_name_of(command), [&](const BlockFailure& failure) {
    print(failure);
    if (keep_problems) {
      problems.push_back(
          {failure_text(failure, ReportStyle::OneLine), failure.after, failure.offset});
    }
  });
  if (!tape) return tl::unexpected(std::move(tape.error()));
  if (const auto* args = std::get_if<ConvertArgs>(&command)) {
    return convert(wav_path_for(args->file.file_name, args->output_file_name,
                                args->format.value_or(AudioFormat::Wav)),
                   config, std::move(*tape), args->follow_flow, args->format);
  }
  if (const auto* args = std::get_if<InspectArgs>(&command)) {
    return inspect(args->file.file_name, config, args->waveforms, *tape, stdout,
                   args->json ? ListingFormat::Json : ListingFormat::Text, args->follow_flow,
                   problems);
  }
  const auto& args = std::get<PlayArgs>(command);
  return play(
      args.file.file_name, config, std::move(*tape),
      PlayOptions{
          .follow_flow = args.follow_flow, .machine_48k = args.machine_48k, .device = args.device});
}

// Control sequences only for a person at a terminal who has not asked for none (NO_COLOR set
// and not empty); a log or a pipe gets plain lines without our source locations.
ReportStyle report_style_for_standard_error() {
  if (!::isatty(STDERR_FILENO)) return ReportStyle::OneLine;
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && *no_color != '\0' ? ReportStyle::Framed : ReportStyle::Bold;
}

// The one place a failure is told: its message on standard error, after anything the
// command wrote on standard output. Gives the exit status.
int report(const Failure& failure) {
  tell(failure.message);
  return failure.status;
}

}  // namespace
}  // namespace zarvel

int main(int argc, char** argv) {
  using namespace zarvel;
  set_report_style(report_style_for_standard_error());
  // A closed pipe (inspect | head) shows up as a write error, handled where it happens.
  ::signal(SIGPIPE, SIG_IGN);
  const auto cli = parse_command_line(argc, argv);  // help, version and usage errors: a status
  if (!cli) return report(cli.error());
  if (!cli->command) return report(Failure{"Filename not supplied"});
  const Result<> done = run(*cli->command);
  if (!done) return report(done.error());
  return kExitSuccess;
}
