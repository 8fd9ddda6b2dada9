/*
 * Adapts a file descriptor to libsndfile's virtual I/O callbacks, which find their FdFile through
 * the user-data pointer. Where the descriptor can seek, the kernel keeps position and length; on a
 * pipe `at` and `written` stand in for them, and seeking only moves `at`. Output goes through
 * write_all, and the first errno stays in `error` for the caller.
 */
#include "wav/fd_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zarvel {

tl::expected<void, int> write_all(int fd, std::span<const std::byte> bytes) {
  // One write may take only part of the bytes, so the loop goes on with the rest; after an error,
  // earlier parts may already be out.
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return tl::unexpected(errno);
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return {};
}

// Only ESPIPE marks a pipe; a seek that fails for another reason leaves `pipe` false.
FdFile::FdFile(int fd) : fd(fd), pipe(::lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE) {}

SF_VIRTUAL_IO FdFile::io() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* self) -> sf_count_t {
    FdFile& file = *static_cast<FdFile*>(self);
    if (file.pipe) return file.written;
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) return -1;
    return static_cast<sf_count_t>(status.st_size);
  };
  // A failed seek is no failed write: the library asks, and makes do without.
  io.seek = [](sf_count_t offset, int whence, void* self) -> sf_count_t {
    FdFile& file = *static_cast<FdFile*>(self);
    if (file.pipe) {
      const sf_count_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.written : 0;
      // With 100 bytes written, seeking to 4 succeeds and to 101 fails, so `at` never passes
      // `written`.
      if (base + offset < 0 || base + offset > file.written) return -1;
      file.at = base + offset;
      return file.at;
    }
    const off_t at = ::lseek(file.fd, static_cast<off_t>(offset), whence);
    return at < 0 ? -1 : static_cast<sf_count_t>(at);
  };
  io.read = [](void* out, sf_count_t count, void* self) -> sf_count_t {
    FdFile& file = *static_cast<FdFile*>(self);
    if (file.pipe) return 0;  // what went out cannot be read back
    for (;;) {
      const ssize_t n = ::read(file.fd, out, static_cast<std::size_t>(count));
      if (n >= 0) return static_cast<sf_count_t>(n);
      if (errno != EINTR) {
        if (file.error == 0) file.error = errno;
        return -1;
      }
    }
  };
  io.write = [](const void* in, sf_count_t count, void* self) -> sf_count_t {
    FdFile& file = *static_cast<FdFile*>(self);
    const auto* bytes = static_cast<const std::byte*>(in);
    sf_count_t rest = count;
    // With `written` 100, `at` 90 and 30 bytes given, 10 are dropped, 20 go out, and both counters
    // end at 120.
    if (file.pipe && file.at < file.written) {
      // Back over what has gone out: dropped, as far as the end.
      const sf_count_t over = std::min(rest, file.written - file.at);
      file.at += over;
      bytes += over;
      rest -= over;
    }
    if (rest > 0) {
      if (auto put = write_all(file.fd, std::span(bytes, static_cast<std::size_t>(rest))); !put) {
        if (file.error == 0) file.error = put.error();
        return 0;
      }
      file.at += rest;
      file.written = std::max(file.written, file.at);
    }
    return count;
  };
  io.tell = [](void* self) -> sf_count_t {
    FdFile& file = *static_cast<FdFile*>(self);
    if (file.pipe) return file.at;
    const off_t at = ::lseek(file.fd, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<sf_count_t>(at);
  };
  return io;
}

}  // namespace zarvel
