// The parsed tape and the reader that makes it.
#ifndef ZARVEL_TAPE_TZX_DATA_H_
#define ZARVEL_TAPE_TZX_DATA_H_

#include <cstdio>
#include <string>
#include <vector>

#include "record/tape_reader.h"
#include "tape/blocks.h"
#include "tape/header.h"
#include "text/failure.h"

namespace zarvel {

struct TzxData {
  Header header;
  std::vector<BlockPtr> blocks;  // file order
};

// Reads the whole tape and closes the file. An unreadable block is reported on `errors`
// ("Failed to parse ...") and left out; reading resumes one byte after its identifier.
// An unreadable header ("File not in TZX format: ...") or an input/output error
// ("IO error: ...") is the failure.
Result<TzxData> read_tzx(FilePtr file, std::FILE* errors = stderr);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_TZX_DATA_H_
