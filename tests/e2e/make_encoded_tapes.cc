// Writes one small program (a ROM header block and a data block) in the encodings that the
// signal round trip checks against its plain form: standard blocks (the reference), turbo
// blocks with ROM timings, pure tone + pulse sequence + pure data, the generalized data block,
// CSW recordings (RLE at 3.5 MHz and 44.1 kHz, Z-RLE at 22.05 kHz), a TAP file, CSW files
// (version 1, RLE at 44.1 kHz; version 2, Z-RLE at 22.05 kHz starting high) and a PZX file.
// Each sounds as the standard blocks do, so each must decode to their bytes.
//   zarvel_make_encoded_tapes DIR
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/tape_builder.h"

namespace zarvel::testing {
namespace {

constexpr std::uint16_t kPilot = 2168;
constexpr std::uint16_t kSync1 = 667;
constexpr std::uint16_t kSync2 = 735;
constexpr std::uint16_t kZero = 855;
constexpr std::uint16_t kOne = 1710;
constexpr double kClock = 3500000.0;

// A header (flag below 128) has the long pilot.
std::uint16_t pilot_pulses(const Bytes& block) { return block[0] < 128 ? 8063 : 3223; }

GeneralizedBlock generalized(const Bytes& block) {
  GeneralizedBlock gdb;
  gdb.pause = 1000;
  gdb.pilot_table = {{0, {kPilot}}, {0, {kSync1, kSync2}}};
  gdb.pilot_runs = {{0, pilot_pulses(block)}, {1, 1}};
  gdb.data_table = {{0, {kZero, kZero}}, {0, {kOne, kOne}}};
  gdb.data_symbols = static_cast<std::uint32_t>(8 * block.size());
  gdb.data = block;
  return gdb;
}

// The block's pulses in samples at `rate`, each edge at the rounded running total.
std::vector<std::uint32_t> recorded(const Bytes& block, double rate) {
  std::vector<std::uint32_t> t_states(pilot_pulses(block), kPilot);
  t_states.push_back(kSync1);
  t_states.push_back(kSync2);
  for (const std::uint8_t byte : block) {
    for (int bit = 7; bit >= 0; --bit) {
      const std::uint16_t length = (byte >> bit) & 1 ? kOne : kZero;
      t_states.push_back(length);
      t_states.push_back(length);
    }
  }
  std::vector<std::uint32_t> lengths;
  double total = 0;
  double edge = 0;
  for (const std::uint32_t t : t_states) {
    total += t;
    const double next = std::round(total * rate / kClock);
    lengths.push_back(static_cast<std::uint32_t>(next - edge));
    edge = next;
  }
  return lengths;
}

void write(const std::filesystem::path& path, const TapeBuilder& tape) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(tape.bytes().data()),
            static_cast<std::streamsize>(tape.bytes().size()));
}

}  // namespace
}  // namespace zarvel::testing

int main(int argc, char** argv) {
  using namespace zarvel::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const Bytes body = {0xF3, 0xAF, 0x11, 0xFF, 0xFF, 0xC3, 0xCB, 0x11, 0x00, 0x80};
  const Bytes blocks[] = {
      spectrum_block(0x00, spectrum_header_body(3, "encodings", 10, 32768, 32768)),
      spectrum_block(0xFF, body)};

  TapeBuilder standard, turbo, pure, gdb;
  standard.header();
  turbo.header();
  pure.header();
  gdb.header();
  for (const Bytes& block : blocks) {
    standard.standard(block, 1000);
    turbo.turbo(kPilot, kSync1, kSync2, kZero, kOne, pilot_pulses(block), 8, 1000, block);
    pure.pure_tone(kPilot, pilot_pulses(block))
        .pulse_sequence({kSync1, kSync2})
        .pure_data(kZero, kOne, 8, 1000, block);
    gdb.generalized(generalized(block));
  }
  write(dir / "encoded_standard.tzx", standard);
  write(dir / "encoded_turbo.tzx", turbo);
  write(dir / "encoded_pure.tzx", pure);
  write(dir / "encoded_generalized.tzx", gdb);
  TapeBuilder tap;
  for (const Bytes& block : blocks) tap.tap_block(block);
  write(dir / "encoded_program.tap", tap);

  struct Recording {
    const char* name;
    std::uint32_t rate;
    std::uint8_t compression;
  };
  for (const Recording& r : {Recording{"encoded_csw_rle_3500000.tzx", 3500000, 1},
                             Recording{"encoded_csw_rle_44100.tzx", 44100, 1},
                             Recording{"encoded_csw_zrle_22050.tzx", 22050, 2}}) {
    TapeBuilder tape;
    tape.header();
    for (const Bytes& block : blocks) {
      const std::vector<std::uint32_t> lengths = recorded(block, r.rate);
      const Bytes rle = csw_rle(lengths);
      tape.csw(1000, r.rate, r.compression, static_cast<std::uint32_t>(lengths.size()),
               r.compression == 2 ? zlib_stream(rle) : rle);
    }
    write(dir / r.name, tape);
  }

  // A CSW file is one recording: each block's pulses, then its 1000 ms pause held as one
  // long pulse (whose end is the edge that closes the block's last bit).
  for (const std::uint8_t version : {1, 2}) {
    const std::uint32_t rate = version == 1 ? 44100 : 22050;
    std::vector<std::uint32_t> lengths;
    for (const Bytes& block : blocks) {
      const std::vector<std::uint32_t> pulses = recorded(block, rate);
      lengths.insert(lengths.end(), pulses.begin(), pulses.end());
      lengths.push_back(rate);
    }
    const Bytes rle = csw_rle(lengths);
    TapeBuilder file;
    if (version == 1) {
      file.csw_header_v1(static_cast<std::uint16_t>(rate)).raw(rle);
    } else {
      file.csw_header_v2(rate, static_cast<std::uint32_t>(lengths.size()), 2, 1)
          .raw(zlib_stream(rle));
    }
    write(dir / (version == 1 ? "encoded_program_v1.csw" : "encoded_program_v2.csw"), file);
  }

  // PZX: pilot and sync as pulse runs (the first low), the bits from the level the sync
  // leaves, a tail pulse as real files have, and the pause.
  TapeBuilder pzx;
  pzx.pzx_header(1, 0, {"encodings"});
  for (const Bytes& block : blocks) {
    const std::uint32_t pilots = pilot_pulses(block);
    const std::pair<std::uint32_t, std::uint32_t> runs[] = {
        {pilots, kPilot}, {1, kSync1}, {1, kSync2}};
    const std::uint16_t zero[] = {kZero, kZero};
    const std::uint16_t one[] = {kOne, kOne};
    pzx.pzx_pulses(runs)
        .pzx_data(static_cast<std::uint32_t>(8 * block.size()), (pilots + 2) % 2 == 1, 945, zero,
                  one, block)
        .pzx_pause(3500000, false);
  }
  write(dir / "encoded_program.pzx", pzx);
  return 0;
}
