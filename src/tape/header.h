// The 10-byte file header: the magic and the format version.
#ifndef ZARVEL_TAPE_HEADER_H_
#define ZARVEL_TAPE_HEADER_H_

#include <cstdint>
#include <string>

#include "record/read_error.h"
#include "record/tape_reader.h"

namespace zarvel {

struct Header {
  std::uint8_t major = 1;
  std::uint8_t minor = 20;
};

// "TZX version 1.20".
std::string header_text(const Header& header);

ReadResult<Header> read_Header(TapeReader& reader);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_HEADER_H_
