// Checking a collection of tapes: one line for each, ok or its first problem.
#ifndef ZARVEL_COMMANDS_CHECK_H_
#define ZARVEL_COMMANDS_CHECK_H_

#include <cstdio>
#include <functional>
#include <span>
#include <string>

#include "tape/tzx_data.h"
#include "text/failure.h"
#include "waveform/duration.h"

namespace zarvel {

// Opens and reads one tape by its name, handing the blocks it cannot read to `report`.
using CheckLoader =
    std::function<Result<TzxData>(const std::string& file_name, const BlockFailureSink& report)>;

// "4m 52s": a tape's length to the nearest second.
std::string tape_time_text(Duration duration);

// Checks every tape, `jobs` at a time, and writes on `out`, in the order given, one line for
// each: "ok: NAME (12 blocks, 4m 52s)", "damaged: NAME: <first problem>" (a file that is no
// tape, a block that cannot be read, a flow that cannot be followed) or "bad checksum: NAME:
// block 7", each followed by " (and 2 more problems)" when there are more; then a line that
// counts the tapes with problems. The failure (no message) when any tape has one, or the
// listing cannot be written. Writes no file.
Result<> check_tapes(std::span<const std::string> file_names, unsigned jobs,
                     const CheckLoader& load, std::FILE* out = stdout);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_CHECK_H_
