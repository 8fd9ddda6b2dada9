// The format of a tape file and its version; for TZX, the 10-byte file header.
#ifndef ZARVEL_TAPE_HEADER_H_
#define ZARVEL_TAPE_HEADER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/read_error.h"
#include "record/tape_reader.h"

namespace zarvel {

enum class TapeFormat { Tzx, Tap, Csw, Pzx };

struct Header {
  std::uint8_t major = 1;  // TAP has no version
  std::uint8_t minor = 20;
  TapeFormat format = TapeFormat::Tzx;
};

// "TZX" (CDT files too), "TAP", "CSW", "PZX": all as long, so the lines that name the file
// ("TAP file: ...") stay aligned.
std::string_view format_name(TapeFormat format);
// "1.20", "2.00" (CSW gives two digits after the point), "1.0"; none for TAP, which has none.
std::optional<std::string> version_text(const Header& header);
// "TZX version 1.20", "TAP file", "CSW version 2.00", "PZX version 1.0".
std::string header_text(const Header& header);

// The TZX file header.
ReadResult<Header> read_Header(TapeReader& reader);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_HEADER_H_
