// Writes the fuzzers' seed inputs: small tapes from the test tape builder (every block type,
// texts with escape sequences, Amstrad CPC records, CSW and PZX files) and copies of the
// real tapes named on the command line into TAPES_DIR; the data block payloads of all of
// them into CPC_DIR.
//   zarvel_fuzz_corpus TAPES_DIR CPC_DIR [TAPE...]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/cpc_record_builder.h"
#include "support/tape_builder.h"
#include "tape/blocks/pure_data_block.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/standard_speed_data_block.h"
#include "tape/blocks/turbo_speed_data_block.h"
#include "tape/tzx_data.h"
#include "waveform/rom_timing.h"

namespace zarvel::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as it is, and opening for output truncates, so a second run into
// the same directory replaces a seed instead of appending to it.
void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators hand over raw characters; formatted extraction would skip bytes that
  // look like white space. A path that cannot be opened gives an empty result, for which
  // payloads() returns early.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each pair is a file name and the file's bytes. main() joins the name to TAPES_DIR, so a new
// entry needs a name no other entry has, or one seed overwrites the other.
std::vector<std::pair<std::string, Bytes>> built_tapes() {
  // The body after the flag byte 0xFF is 7 bytes long, the length given in the header built next,
  // so the two blocks form a consistent pair.
  const Bytes data = spectrum_block(0xFF, Bytes{1, 2, 3, 4, 5, 0x80, 0x7F});
  const Bytes header = spectrum_block(0x00, spectrum_header_body(0, "PROG", 7, 10, 7));
  // Value-initialised, so the fields not set below are zero rather than indeterminate.
  CPCHeader cpc{};
  // The name carries a clear-screen escape sequence, giving the fuzzers a start on the rule that
  // no control byte from a tape reaches a printed line.
  cpc.filename = cpc_filename("GAME\x1b[2J");
  cpc.block_number = 1;
  cpc.first_block = true;
  // Matches the 300 bytes of cpc_data below. With 256-byte segments the record needs two, the
  // second holding the remaining 44 bytes.
  cpc.data_length = 300;
  cpc.logical_length = 300;
  const Bytes cpc_header = make_cpc_record(0x2C, cpc_header_segment(cpc));
  const Bytes cpc_data = make_cpc_record(0x16, Bytes(300, 0xA5));
  const Bytes small{0xAA, 0x55};
  // One run-length byte holds at most 255, so 300 and 70000 take CSW's long form, a zero byte
  // followed by a four-byte length. The same pulses go into the v1 file plain and into the v2 file
  // compressed with zlib.
  const std::uint32_t pulses[] = {12, 12, 300, 1, 70000};  // a long pulse among them
  // The two PZX bit shapes differ in pulse count but not in total time, as 855 + 855 = 1710.
  const std::uint16_t two_pulses[] = {855, 855};
  const std::uint16_t one_pulse[] = {1710};
  // Some entries are damaged or extreme by design. In "generalized", the first block's three-entry
  // data table takes 2 bits a symbol, so 0x1B 0x90 reads as 0, 1, 2, 3, 2, 1, 0, and the 3 has no
  // entry in the table. "cut_short" stops one byte into a pure data block. In "texts", the literal
  // is split after \x9b because a hex escape takes every hex digit that follows and would swallow
  // the 2 of "2J".
  std::vector<std::pair<std::string, Bytes>> tapes = {
      {"header_only", TapeBuilder().header().bytes()},
      {"standard", TapeBuilder().header().standard(header).standard(data, 0).bytes()},
      {"turbo", TapeBuilder()
                    .header()
                    .turbo(kRomPilotPulse, kRomSyncFirstPulse, kRomSyncSecondPulse,
                           kRomZeroBitPulse, kRomOneBitPulse, 31, 6, 100, data)
                    .bytes()},
      {"tone_pulses",
       TapeBuilder().header().pure_tone(kRomPilotPulse, 5).pulse_sequence({1, 2, 3000}).bytes()},
      {"pure_data", TapeBuilder()
                        .header()
                        .pure_data(kRomZeroBitPulse, kRomOneBitPulse, 3, 0, data)
                        .pause(0)
                        .pause(20)
                        .bytes()},
      {"direct", TapeBuilder().header().direct(79, 5, 5, small).direct(0, 0, 8, small).bytes()},
      {"generalized",
       TapeBuilder()
           .header()
           .generalized({.pause = 0,
                         .pilot_table = {{0, {2168}}, {1, {667, 735}}},
                         .pilot_runs = {{0, 31}, {1, 1}},
                         .data_table = {{0, {855, 855}}, {2, {1710, 0, 9}}, {3, {300}}},
                         .data_symbols = 7,
                         .data = {0x1B, 0x90}})
           .generalized({.pause = 20,
                         .data_table = {{0, {855, 855}}, {0, {1710, 1710}}},
                         .data_symbols = 16,
                         .data = small})
           .bytes()},
      {"control", TapeBuilder()
                      .header()
                      .group_start("G")
                      .group_end()
                      .jump_to_block(-2)
                      .loop_start(3)
                      .loop_end()
                      .select_block({{1, "one"}, {-1, "back"}})
                      .set_signal_level(0)
                      .set_signal_level(1)
                      .bytes()},
      {"flow", TapeBuilder()
                   .header()
                   .jump_to_block(4)
                   .loop_start(2)
                   .pure_tone(2168, 3)
                   .loop_end()
                   .return_from_sequence()
                   .call_sequence({-4, -3, 1})
                   .pause(0)
                   .stop_tape_if_48k()
                   .pulse_sequence({667, 735})
                   .return_from_sequence()
                   .bytes()},
      {"texts", TapeBuilder()
                    .header()
                    .text_description("plain\x1b[31mred\x07\r")
                    .message(5, "m\x1b]0;t\x07")
                    .archive_info({{0x00,
                                    "Title\x9b"
                                    "2J"},
                                   {0xFF, "note"},
                                   {0x42, "odd"}})
                    .custom_info("POKEs", small)
                    .bytes()},
      {"raw_blocks", TapeBuilder()
                         .header()
                         .raw({0x26, 2, 0, 1, 0, 0xFF, 0xFF})   // call sequence
                         .raw({0x27})                           // return
                         .raw({0x2A, 0, 0, 0, 0})               // stop if 48K
                         .raw({0x33, 2, 0, 0, 1, 0x10, 3, 0})   // hardware type
                         .raw({0x34, 1, 0, 2, 50, 0, 0, 0, 0})  // emulation info
                         .raw({0x40, 0, 2, 0, 0, 0xAB, 0xCD})   // snapshot
                         .raw({0x49, 'n', 's', 't', 'r'})
                         .raw(Bytes(11, ' '))
                         .u32(2)
                         .text("hi")  // instructions
                         .raw({0x49, 2, 0, 0, 0, 'o', 'k'})
                         .raw({0x16, 1, 0, 0, 0, 9})
                         .raw({0x19, 0, 0, 0, 0})  // unsupported
                         .raw({0xFF, 1, 0, 0, 0, 7})
                         .raw({0x29, 0, 0, 0, 0})  // undefined
                         .glue()
                         .bytes()},
      {"cpc", TapeBuilder()
                  .header()
                  .turbo(2000, 600, 600, 700, 1400, 4096, 8, 15, cpc_header)
                  .turbo(2000, 600, 600, 700, 1400, 4096, 8, 2000, cpc_data)
                  .bytes()},
      {"cut_short", TapeBuilder().header().pure_tone(kRomPilotPulse, 3).raw({0x14, 0x10}).bytes()},
      {"long_counts", TapeBuilder().header().pure_tone(65535, 65535).pause(65535).bytes()},
      {"csw_v1.csw", TapeBuilder().csw_header_v1(44100, 1).raw(csw_rle(pulses)).bytes()},
      {"csw_v2.csw", TapeBuilder()
                         .csw_header_v2(22050, 5, 2, 0, small)
                         .raw(zlib_stream(csw_rle(pulses)))
                         .bytes()},
      {"blocks.pzx", TapeBuilder()
                         .pzx_header(1, 0, {"Title\x1b[2J", "Author", "A", "Key", "value"})
                         .pzx_pulses({{31, 2168}, {1, 667}, {1, 735}, {2, 0x12345}, {1, 0}})
                         .pzx_data(15, true, 945, two_pulses, one_pulse, small)
                         .pzx_pause(3500, false)
                         .pzx_browse("here\x07")
                         .pzx_stop(0)
                         .pzx_stop(1)
                         .pzx_block("XTRA", small)
                         .bytes()},
  };
  return tapes;
}

// The payloads of the data blocks of `tape`, for the CPC record fuzzer.
std::vector<Bytes> payloads(std::span<const std::uint8_t> bytes) {
  // fmemopen takes a pointer to non-const memory and reads from this buffer in place, so the copy
  // must stay alive and keep its size until read_tzx is done.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  std::vector<Bytes> found;
  // fmemopen may refuse a zero size, and an empty file has no blocks anyway.
  if (copy.empty()) return found;
  // Whatever read_tzx prints goes here and is dropped, so damaged seeds do not clutter the tool's
  // output.
  std::FILE* null = std::fopen("/dev/null", "w");
  auto tape = read_tzx(FilePtr(::fmemopen(copy.data(), copy.size(), "rb")), null);
  std::fclose(null);
  // A tape the reader gives up on adds no payloads, but main() has already written it as a tape
  // seed.
  if (!tape) return found;
  // Copies the bytes out, since the tape and its blocks are destroyed when this function returns.
  auto add = [&](const DataPayload& payload) {
    const auto b = payload.bytes();
    found.emplace_back(b.begin(), b.end());
  };
  for (const BlockPtr& block : tape->blocks) {
    // Only these three block types are collected; others, such as direct recordings and
    // generalized data, are passed over.
    if (auto* b = dynamic_cast<const RecordBlock<StandardSpeedDataBlock>*>(block.get())) {
      add(b->record().data);
    } else if (auto* b = dynamic_cast<const RecordBlock<TurboSpeedDataBlock>*>(block.get())) {
      add(b->record().payload);
    } else if (auto* b = dynamic_cast<const RecordBlock<PureDataBlock>*>(block.get())) {
      add(b->record().payload);
    }
  }
  return found;
}

}  // namespace
}  // namespace zarvel::testing

int main(int argc, char** argv) {
  using namespace zarvel::testing;
  // Both directories are required. With no tapes after them argc is 3, and the copying loop below
  // does not run.
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TAPES_DIR CPC_DIR [TAPE...]\n", argv[0]);
    return 2;
  }
  const fs::path tapes_dir = argv[1], cpc_dir = argv[2];
  // Missing parents are created too, and a directory that already exists is no error, so a corpus
  // can be written again in place.
  fs::create_directories(tapes_dir);
  fs::create_directories(cpc_dir);
  std::vector<std::pair<std::string, Bytes>> tapes = built_tapes();
  // Only the last path component is kept, so the copy lands directly in TAPES_DIR. Appending after
  // the built tapes keeps the built payloads' numbers the same whatever is named on the command
  // line.
  for (int i = 3; i < argc; ++i)
    tapes.emplace_back(fs::path(argv[i]).filename().string(), read_file(argv[i]));
  // Runs on across all tapes and is not reset for each. "header_only" gives no payload, the two
  // blocks of "standard" become standard.0 and standard.1, and "turbo" continues with turbo.2. At
  // the end it is also the total printed.
  std::size_t cpc_count = 0;
  for (const auto& [name, bytes] : tapes) {
    write_file(tapes_dir / name, bytes);
    for (const Bytes& payload : payloads(bytes)) {
      // The parentheses are needed: / binds tighter than +, so the file name has to be put
      // together before it is joined to the directory.
      write_file(cpc_dir / (name + "." + std::to_string(cpc_count++)), payload);
    }
  }
  std::printf("%zu tapes, %zu payloads\n", tapes.size(), cpc_count);
  return 0;
}
