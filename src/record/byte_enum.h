// A byte that should hold a value of an enumeration: Known(value) or Unknown(byte).
#ifndef ZARVEL_RECORD_BYTE_ENUM_H_
#define ZARVEL_RECORD_BYTE_ENUM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/read_error.h"
#include "record/tape_reader.h"

namespace zarvel {

template <typename T>
struct ByteEnum {
  std::optional<T> known;  // set for Known
  std::uint8_t byte = 0;   // the raw byte, kept in both cases

  bool is_known() const { return known.has_value(); }
  static ByteEnum Known(T value, std::uint8_t byte) { return {value, byte}; }
  static ByteEnum Unknown(std::uint8_t byte) { return {std::nullopt, byte}; }
};

// Text form: `name(value)` when known, else the byte in decimal.
template <typename T, typename NameOf>
std::string byte_enum_text(const ByteEnum<T>& value, NameOf name_of) {
  if (value.known) return std::string(name_of(*value.known));
  return std::to_string(value.byte);
}

// Reads one byte and maps it with `from_byte` (returning std::optional<T>). Never fails
// because of the byte's value; only when the byte cannot be read.
template <typename T, typename FromByte>
ReadResult<ByteEnum<T>> read_byte_enum(TapeReader& reader, FromByte from_byte) {
  auto byte = reader.read_u8();
  if (!byte) return tl::unexpected(std::move(byte.error()));
  if (std::optional<T> value = from_byte(*byte)) return ByteEnum<T>::Known(*value, *byte);
  return ByteEnum<T>::Unknown(*byte);
}

}  // namespace zarvel

#endif  // ZARVEL_RECORD_BYTE_ENUM_H_
