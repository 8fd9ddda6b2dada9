/*
 * Checks many tapes side by side and still prints their lines in the order given. The workers in
 * check_tapes draw indexes from one atomic counter, judge each tape in check_one without holding a
 * lock, and hand the result to the shared Report. Report keeps a line back until those before it
 * are written. Its finish takes no lock, so it may be called only after the workers are joined.
 */
#include "commands/check.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "commands/inspect.h"
#include "signal/tape_flow.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/standard_speed_data_block.h"

namespace zarvel {
namespace {

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

// ok starts false, so a return that gives only a line counts as a tape with a problem.
struct Checked {
  std::string line;
  bool ok = false;
};

// The line of one tape.
Checked check_one(const std::string& file_name, const CheckLoader& load) {
  std::vector<std::string> damage;
  Result<TzxData> tape = load(
      file_name, [&](const BlockFailure& failure) { damage.push_back(failure_text(failure)); });
  // A tape refused for its blocks ("No block of ... could be read") names the first of them.
  if (!tape && damage.empty()) {
    // The loader failed without reporting a block, for instance on a file that cannot be opened,
    // so its own message is the only reason to show.
    return {fmt::format("damaged: {}: {}", file_name, tape.error().message)};
  }
  if (!tape) {
    // damage cannot be empty here, as the branch above has returned, so the subtraction does not
    // wrap. Three failures give the first one and "(and 2 more problems)".
    const std::size_t more = damage.size() - 1;
    return {fmt::format(
        "damaged: {}: {}{}", file_name, damage.front(),
        more == 0 ? ""
                  : fmt::format(" (and {} more {})", more, more == 1 ? "problem" : "problems"))};
  }
  // Block numbers counted from 1, kept apart from damage because any damage is named ahead of a
  // bad checksum.
  std::vector<std::size_t> bad_checksums;
  for (std::size_t i = 0; i < tape->blocks.size(); ++i) {
    if (const auto* block = record_of<StandardSpeedDataBlock>(*tape->blocks[i])) {
      const std::optional<SpectrumChecksum> checksum = block_checksum(*block);
      if (checksum && !checksum->ok) bad_checksums.push_back(i + 1);
    }
  }
  // Only the error matters here; the order worked out is dropped. Added last, it is the problem
  // named only when no block failed to load.
  if (const auto flow = tape_flow(tape->blocks, true); !flow) damage.push_back(flow.error());
  // Both kinds count together: one unreadable block and two bad checksums make 3, so the line says
  // "damaged" with "(and 2 more problems)".
  const std::size_t problems = damage.size() + bad_checksums.size();
  const std::string more = problems > 1 ? fmt::format(" (and {} more {})", problems - 1,
                                                      problems == 2 ? "problem" : "problems")
                                        : "";
  if (!damage.empty()) return {fmt::format("damaged: {}: {}{}", file_name, damage.front(), more)};
  if (!bad_checksums.empty()) {
    return {fmt::format("bad checksum: {}: block {}{}", file_name, bad_checksums.front(), more)};
  }
  const ConfigRef config = make_config();
  // Timed with a default config and in file order, not in the order the flow check above worked
  // out.
  const Duration time = signal_duration(config, *tape, TapeFlow::file_order(tape->blocks.size()));
  return {fmt::format("ok: {} ({}, {})", file_name, plural(tape->blocks.size(), "block", "blocks"),
                      tape_time_text(time)),
          true};
}

// The lines, written in the order of the tapes as soon as those before them are done.
class Report {
 public:
  Report(std::size_t count, std::FILE* out) : lines_(count), out_(out) {}

  void done(std::size_t index, Checked checked) {
    // Held while writing too, so that lines from two workers cannot change places.
    const std::lock_guard lock(mutex_);
    lines_[index] = std::move(checked.line);
    if (!checked.ok) ++problems_;
    // Writes the unbroken run of finished lines. If tape 2 is done first, it waits; tape 0 is then
    // written alone; tape 1 releases both 1 and 2.
    for (; written_ < lines_.size() && lines_[written_]; ++written_) {
      write(*lines_[written_]);
      lines_[written_].reset();
    }
  }

  // The last line; the failure when any tape has a problem or a write failed.
  Result<> finish() {
    write(fmt::format("{} of {} {} problems", problems_, plural(lines_.size(), "tape", "tapes"),
                      problems_ == 1 ? "has" : "have"));
    // Output is buffered, so a failed write may show up only at this flush. An earlier error is
    // kept, being the first cause.
    if (std::fflush(out_) != 0 && error_ == 0) error_ = errno;
    // A reader that went away (inspect --check | head) is not worth a message.
    if (error_ != 0 && error_ != EPIPE) {
      return tl::unexpected(Failure{fmt::format("Error: {}", strerror(error_))});
    }
    // The lines already told the problems, so the failure carries no message.
    if (error_ != 0 || problems_ > 0) return tl::unexpected(Failure{});
    return {};
  }

 private:
  void write(const std::string& line) {
    // After the first error nothing more is written and its errno is kept, while done goes on
    // counting.
    if (error_ != 0) return;
    if (std::fprintf(out_, "%s\n", line.c_str()) < 0) error_ = errno;
  }

  std::mutex mutex_;
  // An empty slot is a tape not yet done, or one whose line is already written.
  std::vector<std::optional<std::string>> lines_;
  std::FILE* out_;
  std::size_t written_ = 0;
  std::size_t problems_ = 0;
  int error_ = 0;
};

}  // namespace

std::string tape_time_text(Duration duration) {
  // Half a second is added before the division cuts off the fraction: 291.5 s becomes 292, "4m
  // 52s". Minutes do not roll over into hours, so 3700 s is "61m 40s".
  const auto seconds = (duration + std::chrono::milliseconds(500)) / std::chrono::seconds(1);
  return fmt::format("{}m {:02}s", seconds / 60, seconds % 60);
}

Result<> check_tapes(std::span<const std::string> file_names, unsigned jobs,
                     const CheckLoader& load, std::FILE* out) {
  Report report(file_names.size(), out);
  std::atomic<std::size_t> next = 0;
  const auto work = [&] {
    // fetch_add gives each worker an index of its own; one past the end stops it. load is called
    // from several threads at once and must allow that.
    for (std::size_t i; (i = next.fetch_add(1)) < file_names.size();) {
      report.done(i, check_one(file_names[i], load));
    }
  };
  std::vector<std::jthread> workers;
  const std::size_t wanted = std::clamp<std::size_t>(jobs, 1, file_names.size());
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for: those there are share the tapes
    }
  }
  // Not even one thread could be started, so this thread checks the tapes itself.
  if (workers.empty()) work();
  // The destructors would join as well, but only after finish had read the counts.
  for (std::jthread& worker : workers) worker.join();
  return report.finish();
}

}  // namespace zarvel
