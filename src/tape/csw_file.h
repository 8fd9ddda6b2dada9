// CSW files: one recording of pulses after a header giving its rate, compression and
// polarity. The file is one tape block, a CSW recording.
#ifndef ZARVEL_TAPE_CSW_FILE_H_
#define ZARVEL_TAPE_CSW_FILE_H_

#include <span>
#include <string_view>

#include "record/tape_reader.h"
#include "tape/tzx_data.h"

namespace zarvel {

// "Compressed Square Wave" and 0x1A, which every CSW file starts with.
inline constexpr std::string_view kCswSignature = "Compressed Square Wave\x1A";

// Reads the file from its signature on (versions 1 and 2). A header or pulses that do not
// read (a cut header, an unknown compression, a zlib stream that does not inflate) are
// handed to `report` as a "CSW recording", and the tape has no block; only an input/output
// error other than the end of the file is the failure.
Result<TzxData> read_csw(TapeReader& reader, const BlockFailureSink& report);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_CSW_FILE_H_
