/*
 * Hands the sink the line that cpc_detail_line finds in the payload, or nothing.
 */
#include "tape/blocks/data_block_details.h"

#include "cpc/cpc.h"

namespace zarvel {

void add_data_block_details(std::span<const std::uint8_t> payload, LineSink& sink) {
  if (const std::optional<std::string> line = cpc_detail_line(payload)) sink.add_line(*line);
}

}  // namespace zarvel
