/*
 * Supplies the fixed text for a block without fields to show.
 */
#include "tape/blocks/group_end.h"

namespace zarvel {

std::string block_text(const GroupEnd&) { return "GroupEnd"; }

}  // namespace zarvel
