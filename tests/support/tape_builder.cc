/*
 * Assembles tape images in memory and supplies the temporary files, ROM blocks and compressed data
 * that go with them. The block methods append to one byte vector through the little-endian integer
 * writers and return the builder, so the order of calls is the order in the file. Where a size
 * precedes contents of varying shape, it is either summed beforehand or taken from a second
 * builder that holds the body. Values are written as given, mostly unchecked, and sizes are cut to
 * the width of their field. write() puts the result into a file that its returned owner deletes.
 */
#include "support/tape_builder.h"

#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace zarvel::testing {

ScopedTapeFile::~ScopedTapeFile() {
  // A moved-from object has an empty path and must leave the file to its new owner.
  if (!path_.empty()) {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zarvel-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name. If this throws, the
  // destructor does not run and nothing is removed.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

TapeBuilder& TapeBuilder::header(std::uint8_t major, std::uint8_t minor) {
  text("ZXTape!");
  return raw({0x1A, major, minor});
}

TapeBuilder& TapeBuilder::raw(std::initializer_list<std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// The span must not view this builder's own bytes_, because insert may reallocate the storage it
// reads from.
TapeBuilder& TapeBuilder::raw(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

TapeBuilder& TapeBuilder::text(std::string_view bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

TapeBuilder& TapeBuilder::u8(std::uint8_t value) { return raw({value}); }

// Low byte first: 0x1234 becomes 34 12.
TapeBuilder& TapeBuilder::u16(std::uint16_t value) {
  return raw({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
}

// The top byte of value is dropped, so lengths written this way must stay below 0x1000000.
TapeBuilder& TapeBuilder::u24(std::uint32_t value) {
  return raw({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value >> 16)});
}

// The low half goes first, which keeps the whole number little-endian: 0x12345678 becomes 78 56 34
// 12.
TapeBuilder& TapeBuilder::u32(std::uint32_t value) {
  u16(static_cast<std::uint16_t>(value));
  return u16(static_cast<std::uint16_t>(value >> 16));
}

// The length field has 16 bits, so data may hold at most 65535 bytes. Three bytes with a pause of
// 1000 start as 10 E8 03 03 00.
TapeBuilder& TapeBuilder::standard(std::span<const std::uint8_t> data, std::uint16_t pause) {
  u8(0x10).u16(pause).u16(static_cast<std::uint16_t>(data.size()));
  return raw(data);
}

TapeBuilder& TapeBuilder::turbo(std::uint16_t pilot, std::uint16_t sync1, std::uint16_t sync2,
                                std::uint16_t zero, std::uint16_t one, std::uint16_t pilot_count,
                                std::uint8_t used_bits, std::uint16_t pause,
                                std::span<const std::uint8_t> data) {
  u8(0x11).u16(pilot).u16(sync1).u16(sync2).u16(zero).u16(one).u16(pilot_count);
  // This block has a 24-bit length, unlike the 16-bit one of standard().
  u8(used_bits).u16(pause).u24(static_cast<std::uint32_t>(data.size()));
  return raw(data);
}

TapeBuilder& TapeBuilder::pure_tone(std::uint16_t pulse, std::uint16_t count) {
  return u8(0x12).u16(pulse).u16(count);
}

TapeBuilder& TapeBuilder::pulse_sequence(std::initializer_list<std::uint16_t> pulses) {
  // The count takes one byte, so a sequence can hold up to 255 pulses.
  u8(0x13).u8(static_cast<std::uint8_t>(pulses.size()));
  for (std::uint16_t p : pulses) u16(p);
  return *this;
}

TapeBuilder& TapeBuilder::pure_data(std::uint16_t zero, std::uint16_t one, std::uint8_t used_bits,
                                    std::uint16_t pause, std::span<const std::uint8_t> data) {
  u8(0x14).u16(zero).u16(one).u8(used_bits).u16(pause);
  u24(static_cast<std::uint32_t>(data.size()));
  return raw(data);
}

TapeBuilder& TapeBuilder::direct(std::uint16_t sample, std::uint16_t pause, std::uint8_t used_bits,
                                 std::span<const std::uint8_t> data) {
  u8(0x15).u16(sample).u16(pause).u8(used_bits).u24(static_cast<std::uint32_t>(data.size()));
  return raw(data);
}

namespace {

// A nonzero given wins over the table, even when it is smaller than the longest symbol. Otherwise
// symbols of 2 and 3 pulses give 3, and an empty table gives 0.
std::uint8_t most_pulses(const std::vector<GeneralizedSymbolDef>& table, std::uint8_t given) {
  if (given != 0) return given;
  std::size_t most = 0;
  for (const GeneralizedSymbolDef& symbol : table) most = std::max(most, symbol.pulses.size());
  return static_cast<std::uint8_t>(most);
}

// Symbols take the same space in the table, 1 + 2 * most bytes: shorter ones are padded with 0 and
// pulses beyond most are left out. The same most must go into the block's header, or a reader
// would lose its place.
void put_table(TapeBuilder& builder, const std::vector<GeneralizedSymbolDef>& table,
               std::uint8_t most) {
  for (const GeneralizedSymbolDef& symbol : table) {
    builder.u8(symbol.flags);
    for (std::size_t i = 0; i < most; ++i) {
      builder.u16(i < symbol.pulses.size() ? symbol.pulses[i] : 0);
    }
  }
}

}  // namespace

TapeBuilder& TapeBuilder::csw(std::uint16_t pause, std::uint32_t sample_rate,
                              std::uint8_t compression, std::uint32_t stored_pulses,
                              std::span<const std::uint8_t> data) {
  // The 10 counts the fields between the length and the data: pause 2, sample rate 3, compression
  // 1, pulse count 4. Five data bytes thus give a length of 15.
  u8(0x18).u32(static_cast<std::uint32_t>(10 + data.size())).u16(pause).u24(sample_rate);
  u8(compression).u32(stored_pulses);
  return raw(data);
}

TapeBuilder& TapeBuilder::generalized(const GeneralizedBlock& block) {
  const std::uint8_t pilot_most = most_pulses(block.pilot_table, block.max_pilot_pulses);
  const std::uint8_t data_most = most_pulses(block.data_table, block.max_data_pulses);
  // The body is built apart because its size has to be written before it. One pilot symbol of one
  // pulse, one run and no data make 14 + 3 + 3 = 20 bytes.
  TapeBuilder body;
  body.u16(block.pause)
      .u32(static_cast<std::uint32_t>(block.pilot_runs.size()))
      .u8(pilot_most)
      .u8(static_cast<std::uint8_t>(block.pilot_table.size()))
      .u32(block.data_symbols)
      .u8(data_most)
      .u8(static_cast<std::uint8_t>(block.data_table.size()));
  // A table is written only if something uses it, although the header above still states its
  // symbol count.
  if (!block.pilot_runs.empty()) {
    put_table(body, block.pilot_table, pilot_most);
    for (const auto& [symbol, repetitions] : block.pilot_runs) body.u8(symbol).u16(repetitions);
  }
  // data_symbols decides whether data is written at all; it is not checked against the size of
  // data.
  if (block.data_symbols > 0) {
    put_table(body, block.data_table, data_most);
    body.raw(block.data);
  }
  u8(0x19).u32(static_cast<std::uint32_t>(body.bytes().size()));
  return raw(body.bytes());
}

TapeBuilder& TapeBuilder::pause(std::uint16_t ms) { return u8(0x20).u16(ms); }

TapeBuilder& TapeBuilder::group_start(std::string_view name) {
  u8(0x21).u8(static_cast<std::uint8_t>(name.size()));
  return text(name);
}

TapeBuilder& TapeBuilder::group_end() { return u8(0x22); }

// The cast keeps the two's complement bits, so a jump of -1 is stored as FF FF.
TapeBuilder& TapeBuilder::jump_to_block(std::int16_t offset) {
  return u8(0x23).u16(static_cast<std::uint16_t>(offset));
}

TapeBuilder& TapeBuilder::loop_start(std::uint16_t repititions) {
  return u8(0x24).u16(repititions);
}

TapeBuilder& TapeBuilder::loop_end() { return u8(0x25); }

TapeBuilder& TapeBuilder::call_sequence(std::initializer_list<std::int16_t> offsets) {
  u8(0x26).u16(static_cast<std::uint16_t>(offsets.size()));
  // Offsets are signed and stored as in jump_to_block.
  for (const std::int16_t offset : offsets) u16(static_cast<std::uint16_t>(offset));
  return *this;
}

TapeBuilder& TapeBuilder::return_from_sequence() { return u8(0x27); }

TapeBuilder& TapeBuilder::stop_tape_if_48k() { return u8(0x2A).u32(0); }

TapeBuilder& TapeBuilder::select_block(
    std::initializer_list<std::pair<std::int16_t, std::string_view>> entries) {
  // Starts at 1 for the count byte; an entry adds 2 for its offset, 1 for its text length and the
  // text. A single entry "Game" gives 1 + 3 + 4 = 8.
  std::size_t length = 1;
  for (const auto& [offset, text] : entries) length += 3 + text.size();
  u8(0x28).u16(static_cast<std::uint16_t>(length)).u8(static_cast<std::uint8_t>(entries.size()));
  for (const auto& [offset, text] : entries) {
    u16(static_cast<std::uint16_t>(offset)).u8(static_cast<std::uint8_t>(text.size()));
    // The loop variable text hides the method of that name, hence this->.
    this->text(text);
  }
  return *this;
}

TapeBuilder& TapeBuilder::set_signal_level(std::uint8_t level) { return u8(0x2B).u32(1).u8(level); }

TapeBuilder& TapeBuilder::text_description(std::string_view text) {
  u8(0x30).u8(static_cast<std::uint8_t>(text.size()));
  return this->text(text);
}

TapeBuilder& TapeBuilder::message(std::uint8_t seconds, std::string_view text) {
  u8(0x31).u8(seconds).u8(static_cast<std::uint8_t>(text.size()));
  return this->text(text);
}

TapeBuilder& TapeBuilder::archive_info(
    std::initializer_list<std::pair<std::uint8_t, std::string_view>> entries) {
  // Counted as in select_block, but the type takes one byte where the offset took two: a single
  // 6-character entry gives 1 + 2 + 6 = 9.
  std::size_t length = 1;
  for (const auto& [type, text] : entries) length += 2 + text.size();
  u8(0x32).u16(static_cast<std::uint16_t>(length)).u8(static_cast<std::uint8_t>(entries.size()));
  for (const auto& [type, text] : entries) {
    u8(type).u8(static_cast<std::uint8_t>(text.size()));
    this->text(text);
  }
  return *this;
}

TapeBuilder& TapeBuilder::custom_info(std::string_view id, std::span<const std::uint8_t> data) {
  u8(0x35);
  // Exactly 16 bytes are written whatever the length of id, which keeps the size field after it at
  // a fixed place.
  for (std::size_t i = 0; i < 16; ++i) u8(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
  u32(static_cast<std::uint32_t>(data.size()));
  return raw(data);
}

// The sample rate has 16 bits here and 32 in version 2, and there is no pulse count. The
// compression byte is fixed at 1, and three zero bytes fill the header up to 32 bytes.
TapeBuilder& TapeBuilder::csw_header_v1(std::uint16_t sample_rate, std::uint8_t flags) {
  text("Compressed Square Wave\x1A").u8(1).u8(1).u16(sample_rate).u8(1).u8(flags);
  return raw({0, 0, 0});
}

TapeBuilder& TapeBuilder::csw_header_v2(std::uint32_t sample_rate, std::uint32_t pulses,
                                        std::uint8_t compression, std::uint8_t flags,
                                        std::span<const std::uint8_t> extension) {
  text("Compressed Square Wave\x1A").u8(2).u8(0).u32(sample_rate).u32(pulses);
  // The extension's size stands before the 16-byte program name and the extension itself after it,
  // so the pulses begin at 52 + extension.size().
  u8(compression).u8(flags).u8(static_cast<std::uint8_t>(extension.size()));
  // The explicit length keeps the four NULs; without it the view would end after 12 characters and
  // shift what follows.
  text(std::string_view("zarvel tests\0\0\0\0", 16));
  return raw(extension);
}

TapeBuilder& TapeBuilder::tap_block(std::span<const std::uint8_t> data) {
  u16(static_cast<std::uint16_t>(data.size()));
  return raw(data);
}

// The size counts the body alone, not the tag or itself. The tag is written without a length or
// padding, so callers pass exactly four characters.
TapeBuilder& TapeBuilder::pzx_block(std::string_view tag, std::span<const std::uint8_t> body) {
  text(tag).u32(static_cast<std::uint32_t>(body.size()));
  return raw(body);
}

TapeBuilder& TapeBuilder::pzx_header(std::uint8_t major, std::uint8_t minor,
                                     std::initializer_list<std::string_view> strings) {
  TapeBuilder body;
  body.u8(major).u8(minor);
  // The NUL has to be added by hand, as text() writes no terminator.
  for (const std::string_view string : strings) body.text(string).u8(0);
  return pzx_block("PZXT", body.bytes());
}

// The list's array outlives this call, so viewing it through a span is enough.
TapeBuilder& TapeBuilder::pzx_pulses(
    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> runs) {
  return pzx_pulses(std::span(runs.begin(), runs.size()));
}

TapeBuilder& TapeBuilder::pzx_pulses(
    std::span<const std::pair<std::uint32_t, std::uint32_t>> runs) {
  TapeBuilder body;
  for (const auto& [count, t_states] : runs) {
    // A first word above 0x8000 is a count, so a long duration takes one even for 1.
    if (count > 1 || t_states >= 0x10000) body.u16(static_cast<std::uint16_t>(0x8000 | count));
    // Durations from 0x8000 up need two words, the high one marked by its top bit. (1, 0x9000)
    // becomes 8000 9000: a first word of exactly 0x8000 is no count. (1, 0x12345) becomes 8001
    // 8001 2345, where the first word is the count.
    if (t_states >= 0x8000) {
      body.u16(static_cast<std::uint16_t>(0x8000 | t_states >> 16));
      body.u16(static_cast<std::uint16_t>(t_states));
    } else {
      body.u16(static_cast<std::uint16_t>(t_states));
    }
  }
  return pzx_block("PULS", body.bytes());
}

TapeBuilder& TapeBuilder::pzx_data(std::uint32_t bits, bool first_level, std::uint16_t tail,
                                   std::span<const std::uint16_t> zero,
                                   std::span<const std::uint16_t> one,
                                   std::span<const std::uint8_t> data) {
  TapeBuilder body;
  // The top bit carries the starting level, so bits must stay below 0x80000000: 16 bits starting
  // high are stored as 0x80000010.
  body.u32(bits | (first_level ? 0x80000000u : 0)).u16(tail);
  // Both pulse counts come before either list, since a reader needs them to find where the lists
  // end and the data starts.
  body.u8(static_cast<std::uint8_t>(zero.size())).u8(static_cast<std::uint8_t>(one.size()));
  for (const std::uint16_t pulse : zero) body.u16(pulse);
  for (const std::uint16_t pulse : one) body.u16(pulse);
  body.raw(data);
  return pzx_block("DATA", body.bytes());
}

TapeBuilder& TapeBuilder::pzx_pause(std::uint32_t t_states, bool level) {
  // The level shares the word with the duration, as in pzx_data. The temporary builder lives until
  // the end of the full expression, after pzx_block has copied its bytes.
  return pzx_block("PAUS", TapeBuilder().u32(t_states | (level ? 0x80000000u : 0)).bytes());
}

TapeBuilder& TapeBuilder::pzx_browse(std::string_view text) {
  return pzx_block("BRWS", TapeBuilder().text(text).bytes());
}

TapeBuilder& TapeBuilder::pzx_stop(std::uint16_t flags) {
  return pzx_block("STOP", TapeBuilder().u16(flags).bytes());
}

TapeBuilder& TapeBuilder::glue(std::uint8_t major, std::uint8_t minor) {
  // The identifier 0x5A is also the letter Z, so the block has the same ten bytes as header() with
  // the same version.
  u8(0x5A).text("XTape!");
  return raw({0x1A, major, minor});
}

ScopedTapeFile TapeBuilder::write(std::string_view suffix) const {
  std::string pattern = (std::filesystem::temp_directory_path() / "zarvel-tape-XXXXXX").string();
  pattern += suffix;
  // mkstemps needs the suffix length to find the X's in front of it. It creates the file, which
  // reserves the name; the descriptor is closed because the stream below opens the path itself.
  const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw std::runtime_error("mkstemps failed");
  close(fd);
  std::ofstream out(pattern, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes_.data()),
            static_cast<std::streamsize>(bytes_.size()));
  // The stream is destroyed, and so flushed, before the caller gets the file. The builder is
  // unchanged, and another call makes another file.
  return ScopedTapeFile(pattern);
}

Bytes spectrum_block(std::uint8_t flag, std::span<const std::uint8_t> body) {
  Bytes block{flag};
  block.insert(block.end(), body.begin(), body.end());
  // The flag is part of the checksum, so the XOR over a finished block is 0. Flag FF with body 01
  // 02 gives FC.
  std::uint8_t checksum = 0;
  for (std::uint8_t b : block) checksum ^= b;
  block.push_back(checksum);
  return block;
}

Bytes spectrum_header_body(std::uint8_t type, std::string_view name, std::uint16_t length,
                           std::uint16_t param1, std::uint16_t param2) {
  Bytes body{type};
  // Longer names are cut at 10, which keeps the body at 1 + 10 + 6 = 17 bytes.
  for (std::size_t i = 0; i < 10; ++i) {
    body.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
  }
  for (std::uint16_t v : {length, param1, param2}) {
    body.push_back(static_cast<std::uint8_t>(v));
    body.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return body;
}

Bytes csw_rle(std::span<const std::uint32_t> lengths) {
  TapeBuilder bytes;
  for (const std::uint32_t length : lengths) {
    // 0 marks the long form, so a length of 0 has to take that form too. 255 becomes FF and 300
    // becomes 00 2C 01 00 00.
    if (length > 0 && length < 256) {
      bytes.u8(static_cast<std::uint8_t>(length));
    } else {
      bytes.u8(0).u32(length);
    }
  }
  return bytes.bytes();
}

Bytes zlib_stream(std::span<const std::uint8_t> bytes) {
  // size goes in as the room available, the worst case for this input, and comes back as the bytes
  // used, so out is trimmed afterwards.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9) != Z_OK) {
    throw std::runtime_error("zlib could not compress");
  }
  out.resize(size);
  return out;
}

std::filesystem::path shared_tape(std::string_view name) {
  const std::filesystem::path dir(ZARVEL_SHARED_TAPES);
  // Only the folder is checked; a name that is not in it still gives a path.
  if (!std::filesystem::is_directory(dir)) return {};
  return dir / name;
}

std::filesystem::path extended_tape(std::string_view name) {
  // The folder is a sibling of the shared one. ZARVEL_SHARED_TAPES must not end in a slash, or
  // parent_path() would strip just the slash.
  const std::filesystem::path dir =
      std::filesystem::path(ZARVEL_SHARED_TAPES).parent_path() / "tapes-extended";
  if (!std::filesystem::is_directory(dir)) return {};
  return dir / name;
}

std::vector<std::filesystem::path> shared_tapes() {
  std::vector<std::filesystem::path> tapes;
  const std::filesystem::path dir(ZARVEL_SHARED_TAPES);
  std::error_code error;
  // With an error_code, a folder that cannot be examined gives an empty list instead of an
  // exception.
  if (!std::filesystem::is_directory(dir, error)) return tapes;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const auto ext = entry.path().extension();
    // The comparison is case-sensitive, and subfolders are not searched.
    if (ext == ".tzx" || ext == ".cdt") tapes.push_back(entry.path());
  }
  // directory_iterator promises no order; sorting makes runs repeatable.
  std::sort(tapes.begin(), tapes.end());
  return tapes;
}

}  // namespace zarvel::testing
