// Writes a tape of about the given size for the speed benchmarks: Spectrum code files, each a
// ROM header block and a data block of up to 40 KiB of pseudo-random bytes, so the signal
// holds as many 0 bits as 1 bits. The bytes depend only on the size, so runs compare.
//   zarvel_make_bench_tape KIB OUT.tzx
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/tape_builder.h"

namespace zarvel::testing {
namespace {

constexpr std::size_t kFileBytes = 40 * 1024;

// xorshift64: cheap, and the same sequence everywhere.
class Bytes64 {
 public:
  std::uint8_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint8_t>(state_ >> 24);
  }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15u;
};

Bytes bench_tape(std::size_t total_bytes) {
  TapeBuilder tape;
  tape.header(1, 20).text_description("zarvel benchmark tape");
  Bytes64 random;
  for (std::size_t done = 0, file = 1; done < total_bytes; done += kFileBytes, ++file) {
    Bytes body(std::min(kFileBytes, total_bytes - done));
    for (std::uint8_t& byte : body) byte = random.next();
    const auto length = static_cast<std::uint16_t>(body.size());
    const std::string name = "bench" + std::to_string(file);
    tape.standard(spectrum_block(0x00, spectrum_header_body(3, name, length, 32768, 32768)), 1000);
    tape.standard(spectrum_block(0xFF, body), 2000);
  }
  return tape.bytes();
}

}  // namespace
}  // namespace zarvel::testing

int main(int argc, char** argv) {
  if (argc != 3 || std::atol(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: %s KIB OUT.tzx\n", argv[0]);
    return 2;
  }
  const auto bytes =
      zarvel::testing::bench_tape(static_cast<std::size_t>(std::atol(argv[1])) * 1024);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
