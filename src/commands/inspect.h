// The inspect command: a plain-text listing of a tape on standard output.
#ifndef ZARVEL_COMMANDS_INSPECT_H_
#define ZARVEL_COMMANDS_INSPECT_H_

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "signal/tape_flow.h"
#include "tape/tzx_data.h"
#include "text/failure.h"
#include "waveform/config.h"
#include "waveform/duration.h"

namespace zarvel {

enum class ListingFormat { Text, Json };

// A block the reader left out, for the JSON listing: its report on one line, how many blocks
// were read before it and where in the file it begins.
struct TapeProblem {
  std::string text;
  std::size_t after = 0;
  std::uint64_t offset = 0;
};

// Lists the tape on `out`, as lines of text or as one JSON document; with `waveforms`, each
// block's waveforms too, every block built from the high level. With `follow_flow` the
// blocks are listed as the tape's flow orders them (a block heard again is listed again),
// their waveforms as they are heard; a flow that cannot be followed is returned before
// anything is listed. A write failure is returned ("Error: <reason>"; no message for a
// closed pipe). The JSON document also holds each block's values, its duration in the
// signal convert writes, the total duration and `problems`.
Result<> inspect(const std::string& file_name, const ConfigRef& config, bool waveforms,
                 const TzxData& tape, std::FILE* out = stdout,
                 ListingFormat format = ListingFormat::Text, bool follow_flow = false,
                 std::span<const TapeProblem> problems = {});

// How long the signal of `tape`'s blocks heard in `order` lasts, as convert writes it.
Duration signal_duration(const ConfigRef& config, const TzxData& tape, const TapeFlow& order);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_INSPECT_H_
