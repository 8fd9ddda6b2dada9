// Reading a tape file in whichever format it is in, into the one tape model.
#ifndef ZARVEL_TAPE_TAPE_FILE_H_
#define ZARVEL_TAPE_TAPE_FILE_H_

#include <cstdio>
#include <string_view>

#include "record/tape_reader.h"
#include "tape/tzx_data.h"

namespace zarvel {

// Tells the format by the file's first bytes: the TZX signature, the CSW signature or a
// first PZXT block. A file with none of them is a TAP file when `file_name` ends in ".tap" or its
// length chain ends exactly at the end of the file; a file of fewer than two bytes is never one.
// Anything else is read as TZX, which fails with "File not in TZX format: ...". Blocks left out go
// to `report`; failures are those of the format's reader, and a file of which not one block
// could be read ("No block of NAME could be read"). Closes the file.
Result<TzxData> read_tape_file(FilePtr file, std::string_view file_name,
                               const BlockFailureSink& report);
// The same, printing each failure's text as a line on `errors`.
Result<TzxData> read_tape_file(FilePtr file, std::string_view file_name,
                               std::FILE* errors = stderr);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_TAPE_FILE_H_
