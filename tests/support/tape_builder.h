// Builds tape images byte by byte for tests, so a test's bytes read at a glance:
//   const ScopedTapeFile tape = TapeBuilder().header().pure_tone(2168, 3).raw({0x14,
//   0x10}).write();
#ifndef ZARVEL_TESTS_SUPPORT_TAPE_BUILDER_H_
#define ZARVEL_TESTS_SUPPORT_TAPE_BUILDER_H_

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvel::testing {

// A temporary file removed when this goes.
class ScopedTapeFile {
 public:
  explicit ScopedTapeFile(std::filesystem::path path) : path_(std::move(path)) {}
  ScopedTapeFile(ScopedTapeFile&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  ScopedTapeFile(const ScopedTapeFile&) = delete;
  ScopedTapeFile& operator=(const ScopedTapeFile&) = delete;
  ~ScopedTapeFile();
  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A fresh, empty temporary directory removed (with its contents) when this goes.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

using Bytes = std::vector<std::uint8_t>;

// A generalized data block (0x19) as its parts; the builder works out the block length, the
// symbol counts and the table sizes, and pads every symbol with 0 to the most pulses.
struct GeneralizedSymbolDef {
  std::uint8_t flags = 0;
  std::vector<std::uint16_t> pulses;
};
struct GeneralizedBlock {
  std::uint16_t pause = 1000;
  std::vector<GeneralizedSymbolDef> pilot_table;
  std::vector<std::pair<std::uint8_t, std::uint16_t>> pilot_runs;  // (symbol, repetitions)
  std::vector<GeneralizedSymbolDef> data_table;
  std::uint32_t data_symbols = 0;
  Bytes data;  // the packed data stream, as it is written
  // Most pulses per symbol; 0 takes the longest symbol of the table.
  std::uint8_t max_pilot_pulses = 0;
  std::uint8_t max_data_pulses = 0;
};

class TapeBuilder {
 public:
  // "ZXTape!" 0x1A, major, minor.
  TapeBuilder& header(std::uint8_t major = 1, std::uint8_t minor = 20);

  // Plain bytes and little-endian integers, appended as they are.
  TapeBuilder& raw(std::initializer_list<std::uint8_t> bytes);
  TapeBuilder& raw(std::span<const std::uint8_t> bytes);
  TapeBuilder& text(std::string_view bytes);  // the characters' bytes, no length
  TapeBuilder& u8(std::uint8_t value);
  TapeBuilder& u16(std::uint16_t value);
  TapeBuilder& u24(std::uint32_t value);
  TapeBuilder& u32(std::uint32_t value);

  // Whole blocks, identifier included.
  TapeBuilder& standard(std::span<const std::uint8_t> data, std::uint16_t pause = 1000);  // 0x10
  TapeBuilder& turbo(std::uint16_t pilot, std::uint16_t sync1, std::uint16_t sync2,
                     std::uint16_t zero, std::uint16_t one, std::uint16_t pilot_count,
                     std::uint8_t used_bits, std::uint16_t pause,
                     std::span<const std::uint8_t> data);                    // 0x11
  TapeBuilder& pure_tone(std::uint16_t pulse, std::uint16_t count);          // 0x12
  TapeBuilder& pulse_sequence(std::initializer_list<std::uint16_t> pulses);  // 0x13
  TapeBuilder& pure_data(std::uint16_t zero, std::uint16_t one, std::uint8_t used_bits,
                         std::uint16_t pause, std::span<const std::uint8_t> data);  // 0x14
  TapeBuilder& direct(std::uint16_t sample, std::uint16_t pause, std::uint8_t used_bits,
                      std::span<const std::uint8_t> data);  // 0x15
  // 0x18; `data` as stored: RLE bytes, or their zlib stream for compression 2.
  TapeBuilder& csw(std::uint16_t pause, std::uint32_t sample_rate, std::uint8_t compression,
                   std::uint32_t stored_pulses, std::span<const std::uint8_t> data);
  TapeBuilder& generalized(const GeneralizedBlock& block);                  // 0x19
  TapeBuilder& pause(std::uint16_t ms);                                     // 0x20
  TapeBuilder& group_start(std::string_view name);                          // 0x21
  TapeBuilder& group_end();                                                 // 0x22
  TapeBuilder& jump_to_block(std::int16_t offset);                          // 0x23
  TapeBuilder& loop_start(std::uint16_t repititions);                       // 0x24
  TapeBuilder& loop_end();                                                  // 0x25
  TapeBuilder& call_sequence(std::initializer_list<std::int16_t> offsets);  // 0x26
  TapeBuilder& return_from_sequence();                                      // 0x27
  // 0x28; each entry is (offset, text); the length field is computed.
  TapeBuilder& select_block(
      std::initializer_list<std::pair<std::int16_t, std::string_view>> entries);
  TapeBuilder& stop_tape_if_48k();                                    // 0x2A, length 0
  TapeBuilder& set_signal_level(std::uint8_t level);                  // 0x2B, length 1
  TapeBuilder& text_description(std::string_view text);               // 0x30
  TapeBuilder& message(std::uint8_t seconds, std::string_view text);  // 0x31
  // 0x32; each entry is (type byte, text); the length field is computed.
  TapeBuilder& archive_info(
      std::initializer_list<std::pair<std::uint8_t, std::string_view>> entries);
  // 0x35; `id` is padded with spaces (or cut) to 16 bytes.
  TapeBuilder& custom_info(std::string_view id, std::span<const std::uint8_t> data);
  TapeBuilder& glue(std::uint8_t major = 1, std::uint8_t minor = 20);  // 0x5A

  // A CSW file's header, version 1 (RLE) or 2; the pulses follow as raw bytes.
  TapeBuilder& csw_header_v1(std::uint16_t sample_rate, std::uint8_t flags = 0);
  TapeBuilder& csw_header_v2(std::uint32_t sample_rate, std::uint32_t pulses,
                             std::uint8_t compression, std::uint8_t flags = 0,
                             std::span<const std::uint8_t> extension = {});
  // A TAP file's block: the 16-bit length, then the bytes (no TZX header goes before these).
  TapeBuilder& tap_block(std::span<const std::uint8_t> data);

  // A PZX block: the tag, the body's size, the body.
  TapeBuilder& pzx_block(std::string_view tag, std::span<const std::uint8_t> body);
  // The PZXT header: the version, then each string with its NUL.
  TapeBuilder& pzx_header(std::uint8_t major = 1, std::uint8_t minor = 0,
                          std::initializer_list<std::string_view> strings = {});
  // PULS: (count, T-states) runs (count 1 to 32767), each in the shortest form that holds it.
  TapeBuilder& pzx_pulses(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> runs);
  TapeBuilder& pzx_pulses(std::span<const std::pair<std::uint32_t, std::uint32_t>> runs);
  // DATA: `bits` bits of `data` from `first_level`, the pulses of a 0 and a 1 bit, the tail.
  TapeBuilder& pzx_data(std::uint32_t bits, bool first_level, std::uint16_t tail,
                        std::span<const std::uint16_t> zero, std::span<const std::uint16_t> one,
                        std::span<const std::uint8_t> data);
  TapeBuilder& pzx_pause(std::uint32_t t_states, bool level);
  TapeBuilder& pzx_browse(std::string_view text);
  TapeBuilder& pzx_stop(std::uint16_t flags);

  const Bytes& bytes() const { return bytes_; }
  // Writes the bytes to a new temporary file whose name ends in `suffix`.
  ScopedTapeFile write(std::string_view suffix = ".tzx") const;

 private:
  Bytes bytes_;
};

// A ZX Spectrum ROM block: flag, body, XOR checksum (what a real machine loads).
Bytes spectrum_block(std::uint8_t flag, std::span<const std::uint8_t> body);
// A 17-byte ROM header body for `type` (0 program, 3 code), name padded to 10 characters.
Bytes spectrum_header_body(std::uint8_t type, std::string_view name, std::uint16_t length,
                           std::uint16_t param1, std::uint16_t param2);

// Pulse lengths as CSW run-length bytes: one byte each, or 0 and four bytes when longer.
Bytes csw_rle(std::span<const std::uint32_t> lengths);
// `bytes` as one zlib stream.
Bytes zlib_stream(std::span<const std::uint8_t> bytes);

// The path of a real tape in the shared folder; empty when that folder is absent.
std::filesystem::path shared_tape(std::string_view name);
// The path of a real file in the extended folder beside the shared one; empty when absent.
std::filesystem::path extended_tape(std::string_view name);
// Every real tape of the shared folder, sorted; empty when the folder is absent.
std::vector<std::filesystem::path> shared_tapes();

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_SUPPORT_TAPE_BUILDER_H_
