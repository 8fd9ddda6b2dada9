// Writes the tapes of the flow round trip: one small program (a ROM header and a data block)
// whose pilots are built by the tape's flow, so it loads only when the flow is followed.
//   loop_pilot.tzx:   each pilot is a short tone repeated by a loop;
//   called_pilot.tzx: one pilot, kept in a sequence that a jump steps over, is called before
//                     each block's sync pulses;
//   flow_program.tzx: the same program in standard speed blocks, whose bytes both must give.
//   zarvel_make_flow_tapes OUT_DIRECTORY
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/tape_builder.h"

namespace {

using zarvel::testing::Bytes;
using zarvel::testing::TapeBuilder;

bool write(const std::filesystem::path& path, const TapeBuilder& tape) {
  const Bytes& bytes = tape.bytes();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarvel::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const Bytes body = {0xF3, 0xAF, 0x11, 0xFF, 0xFF, 0xC3, 0xCB, 0x11, 0x00, 0x7E};
  const Bytes header = spectrum_block(0x00, spectrum_header_body(3, "flow", 10, 32768, 32768));
  const Bytes data = spectrum_block(0xFF, body);

  TapeBuilder loop_pilot;
  loop_pilot.header()
      .loop_start(80)
      .pure_tone(2168, 100)
      .loop_end()
      .pulse_sequence({667, 735})
      .pure_data(855, 1710, 8, 1000, header)
      .loop_start(32)
      .pure_tone(2168, 100)
      .loop_end()
      .pulse_sequence({667, 735})
      .pure_data(855, 1710, 8, 1000, data);

  TapeBuilder called_pilot;
  called_pilot.header()
      .jump_to_block(3)
      .pure_tone(2168, 3223)
      .return_from_sequence()
      .call_sequence({-2})
      .pulse_sequence({667, 735})
      .pure_data(855, 1710, 8, 1000, header)
      .call_sequence({-5})
      .pulse_sequence({667, 735})
      .pure_data(855, 1710, 8, 1000, data);

  TapeBuilder program;
  program.header().standard(header).standard(data);

  return write(out / "loop_pilot.tzx", loop_pilot) &&
                 write(out / "called_pilot.tzx", called_pilot) &&
                 write(out / "flow_program.tzx", program)
             ? 0
             : 1;
}
