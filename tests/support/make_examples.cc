// Writes the bundled example tapes in examples/ (run by scripts/make-examples.sh).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cpc/cpc.h"
#include "support/cpc_record_builder.h"
#include "support/tape_builder.h"

namespace zarvel::testing {
namespace {

// One tokenised BASIC line: number (big-endian), length, body, ENTER.
void add_basic_line(Bytes& program, std::uint16_t number, const Bytes& body) {
  program.push_back(static_cast<std::uint8_t>(number >> 8));
  program.push_back(static_cast<std::uint8_t>(number));
  const auto length = static_cast<std::uint16_t>(body.size() + 1);
  program.push_back(static_cast<std::uint8_t>(length));
  program.push_back(static_cast<std::uint8_t>(length >> 8));
  program.insert(program.end(), body.begin(), body.end());
  program.push_back(0x0D);
}

// A small integer in a BASIC line: its digits, then the hidden 5-byte number.
Bytes basic_number(std::uint16_t value) {
  Bytes out;
  for (char c : std::to_string(value)) out.push_back(static_cast<std::uint8_t>(c));
  out.insert(out.end(), {0x0E, 0x00, 0x00, static_cast<std::uint8_t>(value),
                         static_cast<std::uint8_t>(value >> 8), 0x00});
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// 10 BORDER 1: PRINT "HELLO FROM ZARVEL"
// 20 BEEP 0.5,12: PAUSE 0
Bytes hello_program() {
  constexpr std::uint8_t kBorder = 0xE7, kPrint = 0xF5, kBeep = 0xD7, kPause = 0xF2;
  Bytes program;
  add_basic_line(program, 10,
                 concat({{kBorder},
                         basic_number(1),
                         {':', kPrint, '"'},
                         text_bytes("HELLO FROM ZARVEL"),
                         {'"'}}));
  // 0.5 as a 5-byte floating-point number: exponent 0x80, mantissa 0x00000000.
  add_basic_line(program, 20,
                 concat({{kBeep, '0', '.', '5', 0x0E, 0x80, 0x00, 0x00, 0x00, 0x00, ','},
                         basic_number(12),
                         {':', kPause},
                         basic_number(0)}));
  return program;
}

// An Amstrad CPC BASIC program saved as ASCII, which LOAD accepts on a real machine.
constexpr std::string_view kCpcProgram =
    "10 MODE 1: BORDER 1\r\n20 PRINT \"HELLO FROM ZARVEL\"\r\n";

// The CPC firmware's default speed (1000 baud): a 0 bit is two pulses of 333 µs, a 1 bit two
// of 667 µs, and the pilot tone is made of 1-bit pulses.
TapeBuilder& cpc_block(TapeBuilder& tape, std::uint16_t pause,
                       std::span<const std::uint8_t> record) {
  return tape.turbo(2333, 1167, 1167, 1167, 2333, 4096, 8, pause, record);
}

Bytes hello_cdt() {
  const Bytes program(kCpcProgram.begin(), kCpcProgram.end());
  zarvel::CPCHeader header;
  header.filename = cpc_filename("HELLO");
  header.block_number = 1;
  header.last_block = true;
  header.file_type = 0x16;  // ASCII
  header.data_length = static_cast<std::uint16_t>(program.size());
  header.data_location = 0x0170;
  header.first_block = true;
  header.logical_length = static_cast<std::uint16_t>(program.size());
  TapeBuilder tape;
  tape.header(1, 10).pause(2560);
  cpc_block(tape, 16, make_cpc_record(0x2C, cpc_header_segment(header)));
  cpc_block(tape, 2560, make_cpc_record(0x16, program));
  return tape.bytes();
}

void write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
}

}  // namespace
}  // namespace zarvel::testing

int main(int argc, char** argv) {
  using namespace zarvel::testing;
  const std::filesystem::path folder = argc > 1 ? argv[1] : "examples";
  const Bytes program = hello_program();
  const auto length = static_cast<std::uint16_t>(program.size());
  // Program header: autostart at line 10; the program has no variables area.
  const Bytes header = spectrum_block(0x00, spectrum_header_body(0, "hello", length, 10, length));
  const Bytes data = spectrum_block(0xFF, program);
  write(folder / "hello.tzx", TapeBuilder()
                                  .header(1, 20)
                                  .text_description("zarvel example: a BASIC program")
                                  .standard(header, 1000)
                                  .standard(data, 2000)
                                  .bytes());
  write(folder / "hello.cdt", hello_cdt());
  return 0;
}
