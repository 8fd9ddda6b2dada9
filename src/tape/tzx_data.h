// The parsed tape and the reader that makes it.
#ifndef ZARVEL_TAPE_TZX_DATA_H_
#define ZARVEL_TAPE_TZX_DATA_H_

#include <cstdio>
#include <string>
#include <vector>

#include "tape/blocks.h"
#include "tape/header.h"
#include "record/tape_reader.h"

namespace zarvel {

struct TzxData {
  Header header;
  std::vector<BlockPtr> blocks;  // file order
};

// Reads the whole tape and closes the file. An unreadable block is reported on `errors`
// ("Failed to parse ...") and left out; reading resumes one byte after its identifier.
// An unreadable header or an input/output error stops the program.
TzxData read_tzx(FilePtr file, std::FILE* errors = stderr);

// The same, returning the message of a stop instead of stopping the program.
tl::expected<TzxData, std::string> try_read_tzx(FilePtr file, std::FILE* errors = stderr);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_TZX_DATA_H_
