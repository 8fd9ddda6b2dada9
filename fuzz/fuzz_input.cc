#include "fuzz_input.h"

#include <stdio.h>

#include <algorithm>
#include <cstdlib>

#include "tape/tape_file.h"

namespace zarvel::fuzz {

namespace {

constexpr std::size_t kFormattedFailures = 4;

}  // namespace

std::optional<TzxData> read_tape(std::span<const std::uint8_t> bytes, Reports reports) {
  // fmemopen refuses a zero size: an empty tape comes from /dev/null instead. A stream
  // opened for reading never writes to its buffer, so the fuzzer's own bytes serve.
  std::FILE* file = bytes.empty()
                        ? std::fopen("/dev/null", "rb")
                        : ::fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
  require(file != nullptr, "cannot open the input as a stream");
  // A damaged input can fail many times (a PZX file once per block); the texts of the first
  // failures keep the report's formatting covered, the rest would only cost time.
  std::size_t failures = reports == Reports::Formatted ? 0 : kFormattedFailures;
  // Named as a TAP file, so that every input the other formats do not claim is read as one.
  auto tape = read_tape_file(FilePtr(file), "fuzz.tap", [&failures](const BlockFailure& failure) {
    if (failures++ < kFormattedFailures) require(!failure_text(failure).empty(), "empty report");
  });
  if (!tape) return std::nullopt;
  return std::move(*tape);
}

void require(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

bool has_control_bytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\n') || byte == 0x7F;
  });
}

}  // namespace zarvel::fuzz
