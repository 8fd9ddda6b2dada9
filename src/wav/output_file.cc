#include "wav/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

namespace zarvel {
namespace {

// The temporary files being written, where a signal handler can find them: it can neither
// allocate nor lock, so they are kept in fixed slots. A slot's path is written only while
// the slot is Taken, and read by the handler only while it is Armed.
enum SlotState : int { kFree, kTaken, kArmed };
struct UnfinishedSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the states");
UnfinishedSlot g_unfinished[kMaxUnfinishedOutputs];

int take_slot() {
  for (std::size_t i = 0; i < kMaxUnfinishedOutputs; ++i) {
    int expected = kFree;
    if (g_unfinished[i].state.compare_exchange_strong(expected, kTaken)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void free_slot(int slot) {
  if (slot >= 0) g_unfinished[slot].state.store(kFree);
}

// Temporary files being created, and whether an interrupt is removing them. A file opened on
// one thread while the handler runs on another could appear after the handler has looked, so
// the handler waits for the creations under way, and none starts once it runs.
std::atomic<int> g_creating{0};
std::atomic<bool> g_removing{false};
thread_local bool t_creating = false;  // this thread is creating one

// A temporary file being created by this thread, counted for the handler.
class Creation {
 public:
  Creation() {
    g_creating.fetch_add(1);
    while (g_removing.load()) {
      // The handler has looked or is looking: a file made now could outlive the program,
      // so this thread waits for the end the signal brings.
      g_creating.fetch_sub(1);
      ::pause();
      g_creating.fetch_add(1);
    }
    t_creating = true;
  }
  ~Creation() {
    t_creating = false;
    g_creating.fetch_sub(1);
  }
  Creation(const Creation&) = delete;
  Creation& operator=(const Creation&) = delete;
};

// Creates a temporary file beside `target`, its name in `slot` and armed before the file
// exists: no moment leaves a file that an interrupt would miss. The error is errno.
tl::expected<int, int> create_temporary(const std::filesystem::path& target, int slot) {
  static std::atomic<unsigned> counter = 0;
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string prefix = (folder / ("." + target.filename().string() + ".")).string();
  UnfinishedSlot& unfinished = g_unfinished[slot];
  const Creation creation;
  for (;;) {
    const std::string name = fmt::format("{}{}-{}", prefix, ::getpid(), counter++);
    if (name.size() >= sizeof unfinished.path) return tl::unexpected(ENAMETOOLONG);
    std::copy(name.c_str(), name.c_str() + name.size() + 1, unfinished.path);
    unfinished.state.store(kArmed);
    // Created under the umask, as any new file is.
    const int fd = ::open(unfinished.path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    unfinished.state.store(kTaken);
    // A name left by an earlier process of the same number is passed over.
    if (error != EEXIST) return tl::unexpected(error);
  }
}

// Why `target` cannot be written, when the temporary file beside it could not be created
// for `temporary_error`. A target that exists has its own reason first: it cannot be opened
// for writing (tried without truncating, so it stays as it was), or nobody may write it (a
// file of /proc, which root can open all the same, in a folder that takes no new files). For
// a new file, or a writable one, the folder's refusal is the reason.
int target_error(const std::filesystem::path& target, int temporary_error) {
  struct stat info;
  if (::stat(target.c_str(), &info) != 0) return temporary_error;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  ::close(fd);
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  return temporary_error;
}

}  // namespace

void remove_unfinished_outputs() noexcept {
  g_removing.store(true);
  // An open takes microseconds; the bound only keeps a handler that interrupted a creation on
  // its own thread, before it was counted as its own, from waiting long.
  const int own = t_creating ? 1 : 0;
  for (int waited = 0; g_creating.load() > own && waited < 100; ++waited) {
    const timespec millisecond{0, 1000000};
    ::nanosleep(&millisecond, nullptr);
  }
  for (UnfinishedSlot& unfinished : g_unfinished) {
    if (unfinished.state.load() == kArmed) ::unlink(unfinished.path);
  }
}

OutputFile::OutputFile(int fd, std::filesystem::path target, std::filesystem::path temporary,
                       bool seekable, int slot)
    : fd_(fd),
      target_(std::move(target)),
      temporary_(std::move(temporary)),
      seekable_(seekable),
      slot_(slot) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      seekable_(other.seekable_),
      slot_(other.slot_),
      committed_(other.committed_) {
  other.fd_ = -1;
  other.temporary_.clear();
  other.slot_ = -1;
  other.committed_ = true;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  free_slot(slot_);
}

tl::expected<OutputFile, std::string> OutputFile::open(const std::filesystem::path& target) {
  struct stat info;
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return tl::unexpected(std::string(strerror(EISDIR)));
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return tl::unexpected(std::string(strerror(errno)));
    const bool seekable = ::lseek(fd, 0, SEEK_CUR) >= 0;
    return OutputFile(fd, target, {}, seekable, -1);
  }
  const int slot = take_slot();
  if (slot < 0) {
    return tl::unexpected(fmt::format("more than {} output files at once", kMaxUnfinishedOutputs));
  }
  const auto fd = create_temporary(target, slot);
  if (!fd) {
    free_slot(slot);
    return tl::unexpected(std::string(strerror(target_error(target, fd.error()))));
  }
  return OutputFile(*fd, target, g_unfinished[slot].path, true, slot);
}

int OutputFile::release_fd() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

tl::expected<void, std::string> OutputFile::commit() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return tl::unexpected(std::string(strerror(errno)));
  }
  committed_ = true;
  free_slot(slot_);
  slot_ = -1;
  return {};
}

}  // namespace zarvel
