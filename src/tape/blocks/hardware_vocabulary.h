// The names of the hardware type block: 17 hardware categories, the identifiers within
// each, and the compatibility values. Every enumeration's text form is its variant name;
// the names live in one table per enumeration, and nowhere else.
#ifndef ZARVEL_TAPE_BLOCKS_HARDWARE_VOCABULARY_H_
#define ZARVEL_TAPE_BLOCKS_HARDWARE_VOCABULARY_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "record/byte_enum.h"

namespace zarvel {

// Each vocabulary is a byte whose values are named by one table in hardware_vocabulary.cc,
// indexed by the byte; the types only keep the vocabularies apart. The hardware categories:
enum class HardwareCategory : std::uint8_t {};
// The identifiers within each category:
enum class ComputerId : std::uint8_t {};
enum class ExternalStorageId : std::uint8_t {};
enum class RomRamId : std::uint8_t {};
enum class SoundId : std::uint8_t {};
enum class JoystickId : std::uint8_t {};
enum class MouseId : std::uint8_t {};
enum class OtherControllerId : std::uint8_t {};
enum class SerialPortId : std::uint8_t {};
enum class ParallelPortId : std::uint8_t {};
enum class PrinterId : std::uint8_t {};
enum class ModemId : std::uint8_t {};
enum class DigitizerId : std::uint8_t {};
enum class NetworkAdapterId : std::uint8_t {};
enum class KeyboardId : std::uint8_t {};
enum class AdcDacId : std::uint8_t {};
enum class EpromProgrammerId : std::uint8_t {};
enum class GraphicsDeviceId : std::uint8_t {};
// The compatibility of a program with one piece of hardware.
enum class HardwareInformation : std::uint8_t {};

// Selects the name table of enumeration E in the overloads below.
template <typename E>
struct VocabularyOf {};

// Each enumeration's names indexed by byte; an empty name marks a byte that is no value.
std::span<const std::string_view> vocabulary_names(VocabularyOf<HardwareCategory>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<ComputerId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<ExternalStorageId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<RomRamId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<SoundId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<JoystickId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<MouseId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<OtherControllerId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<SerialPortId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<ParallelPortId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<PrinterId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<ModemId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<DigitizerId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<NetworkAdapterId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<KeyboardId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<AdcDacId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<EpromProgrammerId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<GraphicsDeviceId>);
std::span<const std::string_view> vocabulary_names(VocabularyOf<HardwareInformation>);

// The value of E for `byte` when the table names it, or nullopt.
template <typename E>
std::optional<E> vocabulary_value(std::uint8_t byte) {
  const auto names = vocabulary_names(VocabularyOf<E>{});
  if (byte >= names.size() || names[byte].empty()) return std::nullopt;
  return static_cast<E>(byte);
}

// The name of a value; empty for a byte the table does not name.
template <typename E>
std::string_view vocabulary_name(E value) {
  const auto names = vocabulary_names(VocabularyOf<E>{});
  const auto byte = static_cast<std::uint8_t>(value);
  return byte < names.size() ? names[byte] : std::string_view();
}

// The variant name when Known, the byte in decimal when Unknown.
template <typename E>
std::string vocabulary_text(const ByteEnum<E>& value) {
  return byte_enum_text(value, [](E known) { return vocabulary_name(known); });
}

// One alternative per category, in category byte order (the index is the category byte),
// each holding the identifier within that category.
using HardwareType =
    std::variant<ByteEnum<ComputerId>, ByteEnum<ExternalStorageId>, ByteEnum<RomRamId>,
                 ByteEnum<SoundId>, ByteEnum<JoystickId>, ByteEnum<MouseId>,
                 ByteEnum<OtherControllerId>, ByteEnum<SerialPortId>, ByteEnum<ParallelPortId>,
                 ByteEnum<PrinterId>, ByteEnum<ModemId>, ByteEnum<DigitizerId>,
                 ByteEnum<NetworkAdapterId>, ByteEnum<KeyboardId>, ByteEnum<AdcDacId>,
                 ByteEnum<EpromProgrammerId>, ByteEnum<GraphicsDeviceId>>;

inline HardwareCategory hardware_category(const HardwareType& type) {
  return static_cast<HardwareCategory>(type.index());
}

// "Computer::", "ExternalStorage::", ... "GraphicsDevice::".
std::string hardware_category_prefix(HardwareCategory category);

// The category's prefix and the identifier's text: "Computer::ZXSpectrum48kPlus",
// "Computer::99".
std::string hardware_type_text(const HardwareType& type);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_HARDWARE_VOCABULARY_H_
