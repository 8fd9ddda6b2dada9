/*
 * Builds read errors and renders them as text. The factories make a bare error, in_field adds one
 * frame for each enclosing record as the error travels outwards, and text prints the bare message
 * or, once there are frames, a backtrace. Frames hide the kind and the end-of-file state from
 * kind() and is_end_of_file(), and root() brings them back.
 */
#include "record/read_error.h"

#include <fmt/format.h>

namespace zarvel {
namespace {

constexpr std::string_view kBoldOn = "\x1b[1m";
constexpr std::string_view kBoldOff = "\x1b[22m";

// The pieces are multi-byte UTF-8 characters, which the fill constructor of std::string cannot
// repeat.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace

std::string ContextFrame::message() const {
  return fmt::format("While parsing field '{}' in {}", field, record);
}

ReadError ReadError::wrong_magic(std::uint64_t position, std::vector<std::uint8_t> found) {
  // The position prints in hex and the bytes in decimal: 0x5a and 0x58 at offset 16 give "bad
  // magic at 0x10: [90, 88]".
  return ReadError(Kind::WrongMagic,
                   fmt::format("bad magic at 0x{:x}: [{}]", position, fmt::join(found, ", ")));
}

ReadError ReadError::end_of_buffer() {
  ReadError error(Kind::InputOutput, "failed to fill whole buffer");
  error.io_kind_ = IoKind::EndOfFile;
  return error;
}

ReadError ReadError::end_of_bytes() {
  ReadError error(Kind::InputOutput, "not enough bytes in reader");
  error.io_kind_ = IoKind::EndOfFile;
  return error;
}

ReadError ReadError::io(std::string text) { return ReadError(Kind::InputOutput, std::move(text)); }

ReadError ReadError::damaged(std::string text) { return ReadError(Kind::Damaged, std::move(text)); }

ReadError ReadError::rewind_failed(ReadError original, ReadError seek_error) {
  // Both errors are flattened into one text, and io_kind_ stays Other: even if `original` was an
  // end of file, the result counts as an input/output failure.
  return ReadError(Kind::InputOutput, fmt::format("rewinding after a failure: {} (after: {})",
                                                  seek_error.text(), original.text()));
}

ReadError ReadError::in_field(std::string_view field, std::string_view record, const char* file,
                              int line) && {
  // Appending keeps the innermost field at index 0, which text() relies on to print the root
  // message there.
  frames_.push_back(ContextFrame{field, record, file, line});
  return std::move(*this);
}

ReadError ReadError::root() const {
  ReadError root = *this;
  root.frames_.clear();
  return root;
}

std::string ReadError::text() const {
  if (frames_.empty()) return std::string(root_text());
  std::string out = "\n";
  out += " ╺" + repeat("━", 20) + "┅ Backtrace ┅" + repeat("━", 20) + "╸\n";
  out += "\n";
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const ContextFrame& frame = frames_[i];
    if (i == 0) {
      // The empty string padded to 11 columns indents the frame's message on the line below the
      // error.
      out += fmt::format(" 0: {}{}Error: {}{}\n{:11}{}{}{}{}\n", kBoldOn, kBoldOn, root_text(),
                         kBoldOff, "", kBoldOn, frame.message(), kBoldOff, kBoldOff);
    } else {
      out += fmt::format(" {}: {}{}{}\n", i, kBoldOn, frame.message(), kBoldOff);
    }
    out += fmt::format("     at {}:{}\n", frame.file, frame.line);
  }
  out += "\n";
  // The caller's line break after this text ends the report's last, empty line.
  out += " ╺" + repeat("━", 53) + "╸\n";
  return out;
}

}  // namespace zarvel
