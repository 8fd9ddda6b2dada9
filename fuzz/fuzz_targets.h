// The fuzz targets, each a function of the fuzzer's bytes that aborts on a finding. The
// fuzzers call them (fuzz_entry.cc) and so does the test that replays kept findings.
#ifndef ZARVEL_FUZZ_FUZZ_TARGETS_H_
#define ZARVEL_FUZZ_FUZZ_TARGETS_H_

#include <cstdint>
#include <span>

namespace zarvel::fuzz {

// Reads the bytes as a tape and lists it as `inspect -w` does.
void read_tape_target(std::span<const std::uint8_t> bytes);
// Reads the bytes as a tape and renders every waveform of every block.
void render_target(std::span<const std::uint8_t> bytes);
// Reads the bytes as the payload of a data block holding an Amstrad CPC record.
void cpc_record_target(std::span<const std::uint8_t> bytes);
// Decodes the bytes as the samples of a recording and writes what was found as tapes.
void decode_target(std::span<const std::uint8_t> bytes);

}  // namespace zarvel::fuzz

#endif  // ZARVEL_FUZZ_FUZZ_TARGETS_H_
