#include "wav/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zarvel {

OutputFile::OutputFile(int fd, std::filesystem::path target, std::filesystem::path temporary,
                       bool seekable)
    : fd_(fd), target_(std::move(target)), temporary_(std::move(temporary)), seekable_(seekable) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      seekable_(other.seekable_),
      committed_(other.committed_) {
  other.fd_ = -1;
  other.temporary_.clear();
  other.committed_ = true;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

tl::expected<OutputFile, std::string> OutputFile::open(const std::filesystem::path& target) {
  struct stat info;
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return tl::unexpected(std::string(strerror(EISDIR)));
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return tl::unexpected(std::string(strerror(errno)));
    const bool seekable = ::lseek(fd, 0, SEEK_CUR) >= 0;
    return OutputFile(fd, target, {}, seekable);
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return tl::unexpected(std::string(strerror(errno)));
  // mkostemp creates 0600; give the new file the usual permissions under the umask. The
  // umask can only be read by setting it, so it is read once: threads converting side by
  // side would otherwise see each other's zero and keep it.
  static const mode_t mask = [] {
    const mode_t found = ::umask(0);
    ::umask(found);
    return found;
  }();
  ::fchmod(fd, 0666 & ~mask);
  return OutputFile(fd, target, pattern, true);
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
  return {};
}

}  // namespace zarvel
