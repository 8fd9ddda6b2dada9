// Writes the turbo tape of the signal round trip: no shared tape has turbo blocks with ROM
// timings and a pause of their own, the case where the pause must end the last data pulse.
// Pilots of odd and even length, so that the data ends at either level. Then pause blocks that
// must end the last pulse of a block without a pause, and a standard block that starts low,
// whose own low pause must end its low last pulse.
//   zarvel_make_turbo_tape OUT.tzx
#include <cstdio>
#include <fstream>

#include "support/tape_builder.h"

int main(int argc, char** argv) {
  using namespace zarvel::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.tzx\n", argv[0]);
    return 2;
  }
  const Bytes body = {0x01, 0x80, 0xAA, 0x55, 0x00, 0xFF, 0x12, 0x34};
  TapeBuilder tape;
  tape.header()
      .turbo(2168, 667, 735, 855, 1710, 3223, 8, 1000,
             spectrum_block(0x00, spectrum_header_body(3, "turbo", 8, 32768, 32768)))
      .turbo(2168, 667, 735, 855, 1710, 3222, 8, 1000, spectrum_block(0xFF, body))
      .turbo(2168, 667, 735, 855, 1710, 3223, 8, 500, spectrum_block(0xFF, body))
      .turbo(2168, 667, 735, 855, 1710, 3223, 8, 0, spectrum_block(0xFF, body))  // high to low
      .pause(1000)
      .standard(spectrum_block(0xFF, body), 0)  // low to high
      .pause(1000)
      .turbo(2168, 667, 735, 855, 1710, 3223, 8, 0, spectrum_block(0xFF, body))  // high to low
      .pause(500)
      .standard(spectrum_block(0xFF, body), 1000);
  const Bytes bytes = tape.bytes();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good() ? 0 : 1;
}
