// The failure of a read from a tape file, with the fields and records it happened in.
#ifndef ZARVEL_RECORD_READ_ERROR_H_
#define ZARVEL_RECORD_READ_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace zarvel {

// One "While parsing field 'F' in R" frame and where in our sources that field is read.
// The names are kept as views: they are literals or block-table names, which live as long
// as the program, and a damaged tape can fail once per byte, so a frame must cost no text.
struct ContextFrame {
  std::string_view field;
  std::string_view record;
  const char* file;
  int line;

  std::string message() const;
};

// How a report with frames is written: framed with bold (for a terminal), framed without
// any control sequence (a terminal whose user set NO_COLOR), or on one line without our
// source locations (a log file or a pipe, read by people who never see our sources).
enum class ReportStyle { Bold, Framed, OneLine };
// The style of every report from here on; set once by the entry, before any tape is read.
// Bold until then.
void set_report_style(ReportStyle style);
ReportStyle report_style();

class ReadError {
 public:
  enum class Kind { WrongMagic, InputOutput, Damaged, WithContext };
  // What an input/output error is; only EndOfFile ends a tape quietly.
  enum class IoKind { EndOfFile, Other };

  // The bytes at `position` are not the expected magic.
  static ReadError wrong_magic(std::uint64_t position, std::vector<std::uint8_t> found);
  // The file ended inside an integer, magic or 16-bit list.
  static ReadError end_of_buffer();
  // The file ended inside a byte string.
  static ReadError end_of_bytes();
  // Any other input/output failure, with the system's text.
  static ReadError io(std::string text);
  // Bytes that were read but do not make a consistent record (a count its length cannot
  // hold, a symbol outside its table, a stream that does not decode), with what is wrong.
  static ReadError damaged(std::string text);
  // Seeking back to a record's start failed after `original` failed.
  static ReadError rewind_failed(ReadError original, ReadError seek_error);

  // This error inside field `field` of record `record`, names that must outlive the error
  // (see ContextFrame); the location is that of the caller.
  [[nodiscard]] ReadError in_field(std::string_view field, std::string_view record,
                                   const char* file = __builtin_FILE(),
                                   int line = __builtin_LINE()) &&;

  Kind kind() const { return frames_.empty() ? kind_ : Kind::WithContext; }
  // True only for a bare end-of-file input/output error (not one wrapped in frames).
  bool is_end_of_file() const {
    return frames_.empty() && kind_ == Kind::InputOutput && io_kind_ == IoKind::EndOfFile;
  }
  const std::vector<ContextFrame>& frames() const { return frames_; }
  // The innermost error of a WithContext error, without its frames; a copy of *this otherwise.
  ReadError root() const;
  // True when the innermost error is an input/output error other than the end of the file:
  // what ends the reading of a tape, where a cut record only damages it.
  bool is_input_output_failure() const {
    return kind_ == Kind::InputOutput && io_kind_ != IoKind::EndOfFile;
  }

  // The report text in the report style: one line for WrongMagic, InputOutput and Damaged;
  // for WithContext a framed backtrace (starting with a line break, ending with an empty
  // line), or one line: "<error> (while parsing field 'F' in R, while parsing ...)",
  // innermost first.
  std::string text() const { return text(report_style()); }
  std::string text(ReportStyle style) const;

 private:
  ReadError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  // The fixed texts are literals: a damaged tape fails at nearly every byte, so the common
  // failures must cost no allocation.
  ReadError(Kind kind, const char* literal) : kind_(kind), literal_(literal) {}

  std::string_view root_text() const { return literal_ ? std::string_view(literal_) : text_; }

  // The innermost error's kind, text and input/output kind; frames wrap it in place.
  Kind kind_;
  IoKind io_kind_ = IoKind::Other;
  const char* literal_ = nullptr;
  std::string text_;
  std::vector<ContextFrame> frames_;  // innermost first
};

template <typename T>
using ReadResult = tl::expected<T, ReadError>;

}  // namespace zarvel

#endif  // ZARVEL_RECORD_READ_ERROR_H_
