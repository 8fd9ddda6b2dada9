// Builds Amstrad CPC tape records (the payload of a data block) for tests.
#ifndef ZARVEL_TESTS_SUPPORT_CPC_RECORD_BUILDER_H_
#define ZARVEL_TESTS_SUPPORT_CPC_RECORD_BUILDER_H_

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "cpc/cpc.h"

namespace zarvel::testing {

// `sync`, then `data` zero-padded to whole 256-byte segments, each followed by its CRC
// high byte first, then a 4-byte trailer of 0xFF. No data gives a record of 5 bytes.
std::vector<std::uint8_t> make_cpc_record(std::uint8_t sync, std::span<const std::uint8_t> data);

// The 256 bytes of a header record's segment holding `header`'s fields.
std::vector<std::uint8_t> cpc_header_segment(const CPCHeader& header);

// A 16-byte file name field: `name`'s bytes (at most 16), then NULs.
std::array<std::uint8_t, 16> cpc_filename(std::string_view name);

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_SUPPORT_CPC_RECORD_BUILDER_H_
