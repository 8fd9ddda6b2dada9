#include "tape/header.h"

#include <array>

#include <fmt/format.h>

#include "record/record_reader.h"

namespace zarvel {

std::string header_text(const Header& header) {
  switch (header.format) {
    case TapeFormat::Tap:
      return "TAP file";
    case TapeFormat::Csw:
      return fmt::format("CSW version {}.{:02}", header.major, header.minor);
    case TapeFormat::Pzx:
      return fmt::format("PZX version {}.{}", header.major, header.minor);
    case TapeFormat::Tzx:
      break;
  }
  return fmt::format("TZX version {}.{}", header.major, header.minor);
}

std::string_view file_label(TapeFormat format) {
  switch (format) {
    case TapeFormat::Tap:
      return "TAP file";
    case TapeFormat::Csw:
      return "CSW file";
    case TapeFormat::Pzx:
      return "PZX file";
    case TapeFormat::Tzx:
      break;
  }
  return "TZX file";
}

ReadResult<Header> read_Header(TapeReader& reader) {
  static constexpr std::array<std::uint8_t, 8> kMagic = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A};
  RecordReader record(reader, "Header");
  Header header;
  if (!record.check(reader.expect_magic(kMagic)) ||
      !record.field("major", reader.read_u8(), header.major) ||
      !record.field("minor", reader.read_u8(), header.minor)) {
    return record.failure();
  }
  return header;
}

}  // namespace zarvel
