/*
 * Puts names and version numbers to the tape formats and reads the TZX file header. header_text
 * joins what format_name and version_text give, and an empty version is what makes it write "file"
 * instead of a number.
 */
#include "tape/header.h"

#include <array>

#include <fmt/format.h>

#include "record/record_reader.h"

namespace zarvel {

std::string_view format_name(TapeFormat format) {
  switch (format) {
    case TapeFormat::Tap:
      return "TAP";
    case TapeFormat::Csw:
      return "CSW";
    case TapeFormat::Pzx:
      return "PZX";
    case TapeFormat::Tzx:
      break;
  }
  return "TZX";
}

// The numbers are bytes, which fmt prints as decimals: a minor of 1 gives "1.01" for CSW and "1.1"
// for PZX.
std::optional<std::string> version_text(const Header& header) {
  switch (header.format) {
    case TapeFormat::Tap:
      return std::nullopt;
    case TapeFormat::Csw:
      return fmt::format("{}.{:02}", header.major, header.minor);
    case TapeFormat::Pzx:
    case TapeFormat::Tzx:
      break;
  }
  return fmt::format("{}.{}", header.major, header.minor);
}

std::string header_text(const Header& header) {
  const std::optional<std::string> version = version_text(header);
  if (!version) return fmt::format("{} file", format_name(header.format));
  return fmt::format("{} version {}", format_name(header.format), *version);
}

ReadResult<Header> read_Header(TapeReader& reader) {
  static constexpr std::array<std::uint8_t, 8> kMagic = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A};
  RecordReader record(reader, "Header");
  Header header;
  // The magic has to match before the version is read. Any version number is accepted, and format
  // keeps its Tzx default.
  if (!record.check(reader.expect_magic(kMagic)) ||
      !record.field("major", reader.read_u8(), header.major) ||
      !record.field("minor", reader.read_u8(), header.minor)) {
    return record.failure();
  }
  return header;
}

}  // namespace zarvel
