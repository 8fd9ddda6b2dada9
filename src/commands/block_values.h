// The numbers a block's listing line shows, as values for scripts: each under its record
// field's name ("pause", "length_pulse_pilot", ...), the data length as "length".
#ifndef ZARVEL_COMMANDS_BLOCK_VALUES_H_
#define ZARVEL_COMMANDS_BLOCK_VALUES_H_

#include <nlohmann/json.hpp>

#include "tape/blocks/block.h"

namespace zarvel {

// Adds the block's numbers to `json`; a block without numbers (a text, a group) adds none.
void add_block_values(const Block& block, nlohmann::ordered_json& json);

// "checksum": "ok" or "bad" for a standard speed or TAP block with a ROM checksum, else null;
// "spectrum_header": the decoded header of a header block ("type", "name", "length",
// "param1", "param2", "text"), else null.
void add_spectrum_values(const Block& block, nlohmann::ordered_json& json);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_BLOCK_VALUES_H_
