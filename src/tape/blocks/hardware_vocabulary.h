// The names of the hardware type block: 17 hardware categories, the identifiers within
// each, and the compatibility values. Every enumeration's text form is its variant name;
// the names live in one table per enumeration.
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

enum class HardwareCategory : std::uint8_t {
  Computer = 0x00,
  ExternalStorage = 0x01,
  RomRam = 0x02,
  Sound = 0x03,
  Joystick = 0x04,
  Mouse = 0x05,
  OtherController = 0x06,
  SerialPort = 0x07,
  ParallelPort = 0x08,
  Printer = 0x09,
  Modem = 0x0A,
  Digitizer = 0x0B,
  NetworkAdapter = 0x0C,
  Keyboard = 0x0D,
  AdcDac = 0x0E,
  EpromProgrammer = 0x0F,
  GraphicsDevice = 0x10,
};

enum class ComputerId : std::uint8_t {
  ZXSpectrum16k,
  ZXSpectrum48kPlus,
  ZXSpectrum48kIssue1,
  ZXSpectrum128kPlus,
  ZXSpectrum128kPlus2,
  ZXSpectrum128kPlus2APlus3,
  TimexSinclairTC2048,
  TimexSinclairTC2068,
  Pentagon128,
  SamCoupe,
  DidaktikM,
  DidaktikGama,
  ZX80,
  ZX81,
  ZXSpectrim128kSpanish,  // "Spectrim" is the tape format's own spelling
  ZXSpectrumArabic,
  MicrodigitalTK90X,
  MicrodigitalTK95,
  Byte,
  Elwro8003,
  ZSScorpion256,
  AmstradCPC464,
  AmstradCPC664,
  AmstradCPC6128,
  AmstradCPC464Plus,
  AmstradCPC6128Plus,
  JupiterACE,
  Enterprise,
  Commodore64,
  Commodore128,
  InvesSpectrumPlus,
  Profi,
  GrandRomMax,
  Kay1024,
  IceFelixHC91,
  IceFelixHC2000,
  AmaterskeRADIOMistrum,
  Quorum128,
  MicroARTATM,
  MicroARTATMTurbo2,
  Chrome,
  ZXBadaloc,
  TS1500,
  Lambda,
  TK65,
  ZX97,
};

enum class ExternalStorageId : std::uint8_t {
  ZXMicrodrive,
  OpusDiscovery,
  MGTDisciple,
  MGTPlusD,
  RotronicsWafadrive,
  TRDOSBetaDisk,
  ByteDrive,
  Watsford,
  FIZ,
  Radofin,
  DidaktikDiskDrives,
  BSDOSMB02,
  ZXSpectrumPlus3DiskDrive,
  JLOOligerDiskInterface,
  TimexFDD3000,
  ZebraDiskDrive,
  RamexMillenia,
  Larken,
  KempstonDiskInterface,
  Sandy,
  ZXSpectrumPlus3eHardDisk,
  ZXATASP,
  DivIDE,
  ZXCF,
};

// 0x0A to 0x0F are no values.
enum class RomRamId : std::uint8_t {
  SamRam = 0x00,
  MultifaceONE = 0x01,
  Multiface128k = 0x02,
  MultifacePlus3 = 0x03,
  MultiPrint = 0x04,
  MB02ROMRAMExpansion = 0x05,
  SoftROM = 0x06,
  Ram1k = 0x07,
  Ram16k = 0x08,
  Ram48k = 0x09,
  MemoryIn8To16kUsed = 0x10,
};

enum class SoundId : std::uint8_t {
  ClassicAY,
  FullerBoxAY,
  CurrahMicroSpeech,
  SpecDrum,
  AYACBStereoMelodik,
  AYABCStereo,
  RAMMusicMachine,
  Covox,
  GeneralSound,
  IntecElectronicsDigitalInterfaceB8001,
  ZonXAY,
  QuickSilvaAY,
  JupiterACE,
};

enum class JoystickId : std::uint8_t {
  Kempston,
  CursorProtekAGF,
  Sinclair2Left,
  Sinclair1Right,
  Fuller,
};

enum class MouseId : std::uint8_t { AMXMouse, KempstonMouse };

enum class OtherControllerId : std::uint8_t {
  Trickstick,
  ZXLightGun,
  ZebraGraphicsTablet,
  DefenderLightGun,
};

enum class SerialPortId : std::uint8_t { ZXInterface1, ZXSpectrum128k };

enum class ParallelPortId : std::uint8_t {
  KempstonS,
  KempstonE,
  ZXSpectrumPlus3,
  Tasman,
  DKTronics,
  Hilderbay,
  INESPrinterface,
  ZXLPrintInterface3,
  MultiPrint,
  OpusDiscovery,
  Standard8255,
};

enum class PrinterId : std::uint8_t {
  ZXPrinterAlphacom32Compatibles,
  GenericPrinter,
  EPSONCompatible
};

enum class ModemId : std::uint8_t { PrismVTX5000, TS2050Westridge2050 };

enum class DigitizerId : std::uint8_t {
  RDDigitalTracer,
  DKTronicsLightPen,
  BritishMicroGraphPad,
  RomanticRobotVideoface,
};

enum class NetworkAdapterId : std::uint8_t { ZXInterface1 };

enum class KeyboardId : std::uint8_t { KeypadForZXSpectrum128k };

enum class AdcDacId : std::uint8_t { HarleySystemsADC82, BlackboardElectronics };

enum class EpromProgrammerId : std::uint8_t { OrmeElectronics };

enum class GraphicsDeviceId : std::uint8_t { WRXHiRes, G007, Memotech, LambdaColour };

// The compatibility of a program with one piece of hardware.
enum class HardwareInformation : std::uint8_t { Runs, Uses, RunsDoesntUse, DoesntRun };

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

// The listed value of E for `byte`, or nullopt.
template <typename E>
std::optional<E> vocabulary_value(std::uint8_t byte) {
  const auto names = vocabulary_names(VocabularyOf<E>{});
  if (byte >= names.size() || names[byte].empty()) return std::nullopt;
  return static_cast<E>(byte);
}

// The variant name of a listed value; empty for any other.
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
