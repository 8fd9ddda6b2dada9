#include "tape/tape_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "tape/csw_file.h"
#include "tape/pzx_file.h"
#include "tape/tap_file.h"

namespace zarvel {
namespace {

enum class Recognised { Tzx, Tap, Csw, Pzx };

// Up to `out.size()` bytes from the start of the file; how many there were.
std::size_t read_start(TapeReader& reader, std::span<std::uint8_t> out) {
  std::size_t count = 0;
  while (count < out.size()) {
    auto byte = reader.read_u8();
    if (!byte) break;
    out[count++] = *byte;
  }
  return count;
}

bool has_tap_extension(std::string_view file_name) {
  if (file_name.size() < 4) return false;
  std::string extension(file_name.substr(file_name.size() - 4));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tap";
}

Recognised recognise(TapeReader& reader, std::string_view file_name) {
  static constexpr std::string_view kTzx = "ZXTape!\x1A";
  std::array<std::uint8_t, kCswSignature.size()> start{};
  const std::size_t length = read_start(reader, start);
  const std::string_view seen(reinterpret_cast<const char*>(start.data()), length);
  if (seen.starts_with(kTzx)) return Recognised::Tzx;
  if (seen.starts_with(kCswSignature)) return Recognised::Csw;
  if (seen.starts_with(kPzxHeaderTag)) return Recognised::Pzx;
  // One length byte alone is not a TAP block.
  if (length < 2) return Recognised::Tzx;
  if (has_tap_extension(file_name)) return Recognised::Tap;
  // Walking the chain seeks, which a pipe cannot do once past its first buffer.
  if (!reader.size()) return Recognised::Tzx;
  (void)reader.seek(0);
  return is_tap_chain(reader) ? Recognised::Tap : Recognised::Tzx;
}

}  // namespace

Result<TzxData> read_tape_file(FilePtr file, std::string_view file_name, std::FILE* errors) {
  return read_tape_file(std::move(file), file_name, print_failures(errors));
}

Result<TzxData> read_tape_file(FilePtr file, std::string_view file_name,
                               const BlockFailureSink& report) {
  TapeReader reader(std::move(file));
  const Recognised format = recognise(reader, file_name);
  (void)reader.seek(0);  // a seek only fails beyond the largest offset
  std::size_t failures = 0;
  const BlockFailureSink counted = [&](const BlockFailure& failure) {
    ++failures;
    report(failure);
  };
  Result<TzxData> tape = format == Recognised::Tap   ? read_tap(reader, counted)
                         : format == Recognised::Csw ? read_csw(reader, counted)
                         : format == Recognised::Pzx ? read_pzx(reader, counted)
                                                     : read_tzx(reader, counted);
  reader.close();
  // Bytes of which not one block could be read hold no tape, whatever their first bytes say.
  if (tape && tape->blocks.empty() && failures > 0) {
    return tl::unexpected(Failure{fmt::format("No block of {} could be read", file_name)});
  }
  return tape;
}

}  // namespace zarvel
