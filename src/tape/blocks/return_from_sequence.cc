/*
 * Gives a fixed text, as the record has no fields.
 */
#include "tape/blocks/return_from_sequence.h"

namespace zarvel {

std::string block_text(const ReturnFromSequence&) { return "ReturnFromSequence"; }

}  // namespace zarvel
