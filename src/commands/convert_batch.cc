#include "commands/convert_batch.h"

#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "commands/convert.h"
#include "terminal/progress_line.h"
#include "wav/output_file.h"

namespace zarvel {
namespace {

using Clock = std::chrono::steady_clock;

// "0:42", "1:02:03".
std::string clock_text(std::chrono::seconds time) {
  const long long s = time.count();
  if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

// What the workers share: the next tape to take, and what the progress line shows.
class Batch {
 public:
  Batch(std::span<const BatchTape> tapes, const TapeLoader& load, const TapeMessageSink& tell,
        int progress_fd)
      : tapes_(tapes), load_(load), tell_(tell), start_(Clock::now()) {
    if (progress_fd >= 0) progress_.emplace(progress_fd);
    sizes_.resize(tapes.size());
    for (std::size_t i = 0; i < tapes.size(); ++i) {
      std::error_code error;
      const auto size = std::filesystem::file_size(tapes[i].file_name, error);
      sizes_[i] = error ? 0 : size;
      bytes_total_ += sizes_[i];
    }
    order_.resize(tapes.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return sizes_[a] > sizes_[b]; });
    find_shared_outputs();
  }

  // Takes tapes until none is left.
  void work() {
    for (;;) {
      const std::size_t next = next_.fetch_add(1);
      if (next >= order_.size()) return;
      const std::size_t index = order_[next];
      {
        const std::lock_guard lock(mutex_);
        running_.push_back(index);
        changed_ = true;
        wake_.notify_all();
      }
      const Result<> done = convert_one(index);
      const std::lock_guard lock(mutex_);
      std::erase(running_, index);
      if (!done) {
        ++failures_;
        tell(tapes_[index].file_name, done.error().message);
      }
      ++finished_;
      bytes_done_ += sizes_[index];
      changed_ = true;
      wake_.notify_all();
    }
  }

  // Shows the progress line before any tape is taken, so that it is there however quickly
  // they go.
  void start() {
    const std::lock_guard lock(mutex_);
    draw();
  }

  // Keeps the progress line current until every tape is done, then erases it.
  void watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // Woken by a tape started or finished, else every quarter second for the time left.
      wake_.wait_for(lock, std::chrono::milliseconds(250),
                     [&] { return finished_ == tapes_.size() || changed_; });
      if (finished_ == tapes_.size()) break;
      changed_ = false;
      draw();
    }
    if (progress_) progress_->clear();
  }

  std::size_t failures() const { return failures_; }

 private:
  // A tape whose output an earlier tape has too is not converted, and fails in its turn: one
  // would overwrite the other.
  void find_shared_outputs() {
    std::map<std::filesystem::path, std::size_t> first;
    for (std::size_t i = 0; i < tapes_.size(); ++i) {
      std::error_code error;
      auto key = std::filesystem::absolute(tapes_[i].output, error).lexically_normal();
      if (error) key = tapes_[i].output.lexically_normal();
      const auto [at, inserted] = first.emplace(key, i);
      if (inserted) continue;
      shared_output_.emplace(i, at->second);
    }
  }

  Result<> convert_one(std::size_t index) {
    const BatchTape& tape = tapes_[index];
    const std::string_view kind = audio_extension(
        tape.format.value_or(audio_format_for(tape.output.string()).value_or(AudioFormat::Wav)));
    if (const auto shared = shared_output_.find(index); shared != shared_output_.end()) {
      return tl::unexpected(
          Failure{fmt::format("Cannot open output {} file {}: it is the output of {} too", kind,
                              tape.output.string(), tapes_[shared->second].file_name)});
    }
    Result<TzxData> read = read_tape(tape.file_name);
    if (!read) return tl::unexpected(std::move(read.error()));
    Result<> written =
        convert(tape.output, tape.config, std::move(*read), tape.follow_flow, tape.format);
    // An empty message is a FIFO whose reader went away: quiet for one tape, but a batch
    // goes on and says which tape it was.
    if (!written && written.error().message.empty()) {
      written.error().message = fmt::format("Cannot write output {} file {}: {}", kind,
                                            tape.output.string(), strerror(EPIPE));
    }
    return written;
  }

  // Reads a tape with the blocks it cannot read told afterwards in one piece under its name:
  // tapes read side by side would mix their lines. A tape of junk can have a failure at every
  // byte; past the first few they are only counted.
  Result<TzxData> read_tape(const std::string& file_name) {
    constexpr std::size_t kToldFailures = 20;
    std::string told;
    std::size_t failures = 0;
    Result<TzxData> read = load_(file_name, [&](const BlockFailure& failure) {
      if (failures++ < kToldFailures) told += failure_text(failure) + "\n";
    });
    if (failures > kToldFailures) {
      told +=
          fmt::format("... and {} more blocks that could not be read\n", failures - kToldFailures);
    }
    if (!told.empty()) {
      told.pop_back();
      const std::lock_guard lock(mutex_);
      tell(file_name, told);
    }
    return read;
  }

  // Called with the lock held.
  void tell(const std::string& file_name, const std::string& message) {
    if (progress_) progress_->clear();
    tell_(file_name, message);
    if (progress_) draw();
  }

  // Called with the lock held.
  void draw() {
    if (!progress_) return;
    std::string left = "time left unknown";
    if (bytes_done_ > 0) {
      const auto spent = Clock::now() - start_;
      const double share =
          static_cast<double>(bytes_total_ - bytes_done_) / static_cast<double>(bytes_done_);
      left = clock_text(std::chrono::duration_cast<std::chrono::seconds>(spent * share)) + " left";
    }
    std::string names;
    for (const std::size_t index : running_) {
      names += (names.empty() ? "" : ", ") + tapes_[index].file_name;
    }
    progress_->show(fmt::format("{}/{} done, {}: {}", finished_, tapes_.size(), left, names));
  }

  std::span<const BatchTape> tapes_;
  const TapeLoader& load_;
  const TapeMessageSink& tell_;
  const Clock::time_point start_;
  std::vector<std::uintmax_t> sizes_;
  std::uintmax_t bytes_total_ = 0;
  std::vector<std::size_t> order_;                    // the tapes by size, the largest first
  std::map<std::size_t, std::size_t> shared_output_;  // a tape -> the earlier one with its output
  std::atomic<std::size_t> next_ = 0;

  std::mutex mutex_;  // guards what follows
  std::condition_variable wake_;
  std::optional<ProgressLine> progress_;
  std::vector<std::size_t> running_;
  std::size_t finished_ = 0;
  std::size_t failures_ = 0;
  std::uintmax_t bytes_done_ = 0;
  bool changed_ = false;
};

}  // namespace

Result<std::vector<std::filesystem::path>> batch_outputs(
    std::span<const std::string> file_names, const std::optional<std::string>& output_file_name,
    AudioFormat format) {
  if (output_file_name) {
    if (*output_file_name == kStandardOutput) {
      return tl::unexpected(Failure{
          fmt::format("Cannot write {} wav files to standard output: give -o a folder, ending "
                      "in /, or leave it out",
                      file_names.size()),
          kExitUsage});
    }
    if (!names_folder(*output_file_name)) {
      return tl::unexpected(Failure{
          fmt::format("Cannot write {} wav files into one file, {}: give -o a folder, ending "
                      "in /, or leave it out",
                      file_names.size(), *output_file_name),
          kExitUsage});
    }
    struct stat info;
    int error = 0;
    if (::stat(output_file_name->c_str(), &info) != 0) {
      error = errno;
    } else if (!S_ISDIR(info.st_mode)) {
      error = ENOTDIR;
    }
    if (error != 0) {
      return tl::unexpected(Failure{
          fmt::format("Cannot open output folder {}: {}", *output_file_name, strerror(error))});
    }
  }
  std::vector<std::filesystem::path> outputs;
  outputs.reserve(file_names.size());
  for (const std::string& name : file_names)
    outputs.push_back(wav_path_for(name, output_file_name, format));
  return outputs;
}

Result<> convert_batch(std::span<const BatchTape> tapes, const BatchOptions& options,
                       const TapeLoader& load, const TapeMessageSink& tell) {
  if (tapes.empty()) return {};
  Batch batch(tapes, load, tell, options.progress_fd);
  batch.start();
  // Each worker holds one temporary file at a time, and only so many can be open.
  const std::size_t wanted =
      std::clamp<std::size_t>(options.jobs, 1, std::min(tapes.size(), kMaxUnfinishedOutputs));
  std::vector<std::jthread> workers;
  workers.reserve(wanted);
  // The workers block the signals that end the program, so their handler runs on this
  // thread, the one that draws the progress line: no drawing can follow its last words.
  sigset_t ending;
  sigset_t previous;
  sigemptyset(&ending);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaddset(&ending, signal_number);
  }
  pthread_sigmask(SIG_BLOCK, &ending, &previous);
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      workers.emplace_back([&batch] { batch.work(); });
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for: those there are share the tapes
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (workers.empty()) batch.work();
  batch.watch();
  for (std::jthread& worker : workers) worker.join();
  if (batch.failures() == 0) return {};
  return tl::unexpected(Failure{fmt::format("{} of {} tapes {} not converted", batch.failures(),
                                            tapes.size(), batch.failures() == 1 ? "was" : "were")});
}

}  // namespace zarvel
