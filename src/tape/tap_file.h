// TAP files: a chain of blocks, each a 16-bit length and that many bytes, no header and no
// timings. Each block sounds as a standard speed data block with the usual pause.
#ifndef ZARVEL_TAPE_TAP_FILE_H_
#define ZARVEL_TAPE_TAP_FILE_H_

#include "record/tape_reader.h"
#include "tape/tzx_data.h"

namespace zarvel {

// True when the length chain from where `reader` stands holds at least one block and ends
// exactly at the end of the file. Moves the reader.
bool is_tap_chain(TapeReader& reader);

// Reads every block from where `reader` stands. A block that breaks the chain (a cut length,
// a length beyond the end) is handed to `report` as a "TAP block" and ends the tape; the
// blocks before it are kept. Only an input/output error other than the end of the file is
// the failure.
Result<TzxData> read_tap(TapeReader& reader, const BlockFailureSink& report);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_TAP_FILE_H_
