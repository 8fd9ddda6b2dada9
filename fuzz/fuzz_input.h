// What every fuzz target shares: a tape read from the fuzzer's bytes (the reader's reports
// formatted for the first few failures only), and a check that stops the process so the fuzzer
// keeps the input.
#ifndef ZARVEL_FUZZ_FUZZ_INPUT_H_
#define ZARVEL_FUZZ_FUZZ_INPUT_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "tape/tzx_data.h"

namespace zarvel::fuzz {

// Whether the reader's first failure reports are formatted (and checked to say something).
enum class Reports { Formatted, Skipped };

// The tape in `bytes`, read as the program reads a file; nullopt when the reader would
// stop the program (a bad header). Targets that only use the tape skip the reports.
std::optional<TzxData> read_tape(std::span<const std::uint8_t> bytes,
                                 Reports reports = Reports::Formatted);

// Aborts with `what` on standard error when `holds` is false.
void require(bool holds, std::string_view what);

// True when `text` holds a byte that could reach a terminal as a control: any C0 control
// but the line break, or DEL.
bool has_control_bytes(std::string_view text);

}  // namespace zarvel::fuzz

#endif  // ZARVEL_FUZZ_FUZZ_INPUT_H_
