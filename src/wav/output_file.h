// An output file that replaces its target only when complete. For a regular file (or a
// name that does not exist yet) the bytes go to a temporary file in the same folder,
// renamed over the target on commit. A target that exists and is not a regular file
// (/dev/null, /dev/full, a FIFO) is written directly and never renamed over.
#ifndef ZARVEL_WAV_OUTPUT_FILE_H_
#define ZARVEL_WAV_OUTPUT_FILE_H_

#include <cstddef>
#include <filesystem>
#include <string>

#include <tl/expected.hpp>

namespace zarvel {

// How many temporary files can be open at once; one more fails to open.
inline constexpr std::size_t kMaxUnfinishedOutputs = 256;

// Removes the temporary file of every output neither committed nor dropped yet, leaving the
// targets as they were. Async-signal-safe: it is for the handler of a signal that ends the
// program (Ctrl+C) while files are being written. A temporary file being created on another
// thread is waited for; a thread that would create one afterwards waits for the program's end.
void remove_unfinished_outputs() noexcept;

class OutputFile {
 public:
  // Opens for writing; the error is the system's description.
  static tl::expected<OutputFile, std::string> open(const std::filesystem::path& target);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;
  // Removes the temporary file unless committed; the target stays as it was.
  ~OutputFile();

  // The descriptor to write to; seekable when `seekable()`.
  int fd() const { return fd_; }
  bool seekable() const { return seekable_; }
  // Hands the descriptor's ownership to the caller (who closes it before commit).
  int release_fd();
  // Makes the written bytes the target: renames the temporary file over it.
  tl::expected<void, std::string> commit();

 private:
  OutputFile(int fd, std::filesystem::path target, std::filesystem::path temporary, bool seekable,
             int slot);

  int fd_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty when writing the target directly
  bool seekable_;
  int slot_;  // where remove_unfinished_outputs finds the temporary file; -1 for none
  bool committed_ = false;
};

}  // namespace zarvel

#endif  // ZARVEL_WAV_OUTPUT_FILE_H_
