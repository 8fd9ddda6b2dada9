// PZX files: a chain of blocks, each a four-letter tag, a 32-bit size and that many bytes;
// the first is the PZXT header with the version and the tape's information.
#ifndef ZARVEL_TAPE_PZX_FILE_H_
#define ZARVEL_TAPE_PZX_FILE_H_

#include <string_view>

#include "record/tape_reader.h"
#include "tape/tzx_data.h"

namespace zarvel {

// The tag of the header block, which every PZX file starts with.
inline constexpr std::string_view kPzxHeaderTag = "PZXT";

// Reads every block from where `reader` stands. Pulses, data and pauses sound as they say;
// browse points read as text descriptions, stops as the TZX stop blocks, the header's
// information as archive info; a block of another tag is listed and skipped. A block that
// does not read is handed to `report` (naming its tag and offset); when its size runs past
// the end of the file the tape ends there, otherwise reading goes on after it. Only an
// input/output error other than the end of the file is the failure.
Result<TzxData> read_pzx(TapeReader& reader, const BlockFailureSink& report);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_PZX_FILE_H_
