/*
 * Supplies the fixed text for a block that has no fields.
 */
#include "tape/blocks/loop_end.h"

namespace zarvel {

std::string block_text(const LoopEnd&) { return "LoopEnd"; }

}  // namespace zarvel
