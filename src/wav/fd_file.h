// A file descriptor as the sound library's file, and whole writes to one.
#ifndef ZARVEL_WAV_FD_FILE_H_
#define ZARVEL_WAV_FD_FILE_H_

#include <sndfile.h>

#include <cstddef>
#include <span>

#include <tl/expected.hpp>

namespace zarvel {

// Writes all of `bytes` to `fd`; the error is errno.
tl::expected<void, int> write_all(int fd, std::span<const std::byte> bytes);

// The library's calls on a descriptor, so that a failed write keeps its own reason: the
// library's FLAC encoder reports one as a failed initialisation, with no cause. On a
// descriptor that cannot seek (a pipe, a FIFO) the library's going back to complete a header
// is let be and what it writes there dropped: the encoder, told that it cannot seek, writes
// those fields at the end instead, where they spoil the stream. The header keeps what it was
// first written with (for FLAC: a length not known, which readers take).
struct FdFile {
  explicit FdFile(int fd);

  int fd;
  int error = 0;           // the errno of the first failed read or write
  bool pipe;               // it cannot seek
  sf_count_t written = 0;  // on a pipe: bytes gone out, and where the library is
  sf_count_t at = 0;

  static SF_VIRTUAL_IO io();
};

}  // namespace zarvel

#endif  // ZARVEL_WAV_FD_FILE_H_
