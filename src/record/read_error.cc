/*
 * Makes the errors a tape read can fail with and turns them into report text. An error starts from
 * one root cause, gains a frame each time in_field() passes it outwards, and is laid out as text
 * when a caller asks for it. The report style is a single process-wide setting, which text()
 * without an argument looks up at that moment.
 */
#include "record/read_error.h"

#include <atomic>

#include <fmt/format.h>

namespace zarvel {
namespace {

constexpr std::string_view kBoldOn = "\x1b[1m";
// Code 22 ends bold alone; a full reset would also drop colours set around the report.
constexpr std::string_view kBoldOff = "\x1b[22m";

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::atomic<ReportStyle> g_report_style = ReportStyle::Bold;

}  // namespace

void set_report_style(ReportStyle style) { g_report_style.store(style); }

ReportStyle report_style() { return g_report_style.load(); }

std::string ContextFrame::message() const {
  return fmt::format("While parsing field '{}' in {}", field, record);
}

ReadError ReadError::wrong_magic(std::uint64_t position, std::vector<std::uint8_t> found) {
  return ReadError(Kind::WrongMagic,
                   fmt::format("bad magic at 0x{:x}: [{}]", position, fmt::join(found, ", ")));
}

ReadError ReadError::end_of_buffer() {
  ReadError error(Kind::InputOutput, "failed to fill whole buffer");
  // The constructor leaves Other, which is_input_output_failure() would count as a real failure
  // instead of the end of the file.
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

// The result has the input/output kind Other even when `original` was an end of file, so
// is_input_output_failure() holds for it.
ReadError ReadError::rewind_failed(ReadError original, ReadError seek_error) {
  return ReadError(Kind::InputOutput, fmt::format("rewinding after a failure: {} (after: {})",
                                                  seek_error.text(), original.text()));
}

ReadError ReadError::in_field(std::string_view field, std::string_view record, const char* file,
                              int line) && {
  // Frames are added from the inside out, so index 0 is the innermost field; text() relies on that
  // order.
  frames_.push_back(ContextFrame{field, record, file, line});
  return std::move(*this);
}

ReadError ReadError::root() const {
  ReadError root = *this;
  root.frames_.clear();
  return root;
}

std::string ReadError::text(ReportStyle style) const {
  if (frames_.empty()) return std::string(root_text());
  if (style == ReportStyle::OneLine) {
    std::string out = fmt::format("{} (", root_text());
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      out += fmt::format("{}while parsing field '{}' in {}", i == 0 ? "" : ", ", frames_[i].field,
                         frames_[i].record);
    }
    return out + ")";
  }
  const std::string_view bold_on = style == ReportStyle::Bold ? kBoldOn : "";
  const std::string_view bold_off = style == ReportStyle::Bold ? kBoldOff : "";
  std::string out = "\n";
  out += " ╺" + repeat("━", 20) + "┅ Backtrace ┅" + repeat("━", 20) + "╸\n";
  out += "\n";
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const ContextFrame& frame = frames_[i];
    if (i == 0) {
      // The empty string padded to 11 columns is as wide as " 0: Error: ", so the first frame's
      // message lines up under the error text.
      out += fmt::format(" 0: {}{}Error: {}{}\n{:11}{}{}{}{}\n", bold_on, bold_on, root_text(),
                         bold_off, "", bold_on, frame.message(), bold_off, bold_off);
    } else {
      out += fmt::format(" {}: {}{}{}\n", i, bold_on, frame.message(), bold_off);
    }
    out += fmt::format("     at {}:{}\n", frame.file, frame.line);
  }
  out += "\n";
  // The caller's line break after this text ends the report's last, empty line.
  out += " ╺" + repeat("━", 53) + "╸\n";
  return out;
}

}  // namespace zarvel
