#include "tzx/blocks/data_block_details.h"

namespace zarvel {

// NOT WIRED YET: the CPC record line comes from cpc_detail_line (tzx/tap/cpc.h), which is
// written separately; until it is called here the data blocks pass no detail line.
void add_data_block_details(std::span<const std::uint8_t>, LineSink&) {}

}  // namespace zarvel
