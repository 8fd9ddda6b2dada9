/*
 * Maps the bytes of the hardware block to names and builds the text of a category and identifier
 * pair. Each table is indexed by the byte itself, so a name's position is its value: inserting,
 * removing or reordering names changes what existing tapes decode to. The vocabulary_names
 * overloads pair each enumeration with its table, and the templates in the header use them both to
 * accept a byte while reading and to name it for display.
 */
#include "tape/blocks/hardware_vocabulary.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace zarvel {
namespace {

// Must keep the order of the HardwareType alternatives; the assertion below compares only the
// counts, so two swapped names would still compile.
constexpr std::string_view kCategoryNames[] = {
    "Computer",        "ExternalStorage", "RomRam",         "Sound",        "Joystick",
    "Mouse",           "OtherController", "SerialPort",     "ParallelPort", "Printer",
    "Modem",           "Digitizer",       "NetworkAdapter", "Keyboard",     "AdcDac",
    "EpromProgrammer", "GraphicsDevice",
};

// There are 46 names, so 0x2D (ZX97) is the last listed byte and 0x2E is shown as "Computer::46".
constexpr std::string_view kComputerNames[] = {
    "ZXSpectrum16k",
    "ZXSpectrum48kPlus",
    "ZXSpectrum48kIssue1",
    "ZXSpectrum128kPlus",
    "ZXSpectrum128kPlus2",
    "ZXSpectrum128kPlus2APlus3",
    "TimexSinclairTC2048",
    "TimexSinclairTC2068",
    "Pentagon128",
    "SamCoupe",
    "DidaktikM",
    "DidaktikGama",
    "ZX80",
    "ZX81",
    "ZXSpectrim128kSpanish",
    "ZXSpectrumArabic",
    "MicrodigitalTK90X",
    "MicrodigitalTK95",
    "Byte",
    "Elwro8003",
    "ZSScorpion256",
    "AmstradCPC464",
    "AmstradCPC664",
    "AmstradCPC6128",
    "AmstradCPC464Plus",
    "AmstradCPC6128Plus",
    "JupiterACE",
    "Enterprise",
    "Commodore64",
    "Commodore128",
    "InvesSpectrumPlus",
    "Profi",
    "GrandRomMax",
    "Kay1024",
    "IceFelixHC91",
    "IceFelixHC2000",
    "AmaterskeRADIOMistrum",
    "Quorum128",
    "MicroARTATM",
    "MicroARTATMTurbo2",
    "Chrome",
    "ZXBadaloc",
    "TS1500",
    "Lambda",
    "TK65",
    "ZX97",
};

// The last name, ZXCF, is 0x17; vocabulary_value gives nullopt from 0x18 up.
constexpr std::string_view kExternalStorageNames[] = {
    "ZXMicrodrive",
    "OpusDiscovery",
    "MGTDisciple",
    "MGTPlusD",
    "RotronicsWafadrive",
    "TRDOSBetaDisk",
    "ByteDrive",
    "Watsford",
    "FIZ",
    "Radofin",
    "DidaktikDiskDrives",
    "BSDOSMB02",
    "ZXSpectrumPlus3DiskDrive",
    "JLOOligerDiskInterface",
    "TimexFDD3000",
    "ZebraDiskDrive",
    "RamexMillenia",
    "Larken",
    "KempstonDiskInterface",
    "Sandy",
    "ZXSpectrumPlus3eHardDisk",
    "ZXATASP",
    "DivIDE",
    "ZXCF",
};

// 0x0A to 0x0F are gaps in the format's table.
constexpr std::string_view kRomRamNames[] = {
    "SamRam",
    "MultifaceONE",
    "Multiface128k",
    "MultifacePlus3",
    "MultiPrint",
    "MB02ROMRAMExpansion",
    "SoftROM",
    "Ram1k",
    "Ram16k",
    "Ram48k",
    "",
    "",
    "",
    "",
    "",
    "",
    "MemoryIn8To16kUsed",
};

// A name need only be unique within its table: JupiterACE is also a computer, and the category
// prefix tells "Sound::JupiterACE" from "Computer::JupiterACE".
constexpr std::string_view kSoundNames[] = {
    "ClassicAY",
    "FullerBoxAY",
    "CurrahMicroSpeech",
    "SpecDrum",
    "AYACBStereoMelodik",
    "AYABCStereo",
    "RAMMusicMachine",
    "Covox",
    "GeneralSound",
    "IntecElectronicsDigitalInterfaceB8001",
    "ZonXAY",
    "QuickSilvaAY",
    "JupiterACE",
};

// The order is that of the bytes, not of the digits in the names: 2 gives Sinclair2Left and 3
// gives Sinclair1Right.
constexpr std::string_view kJoystickNames[] = {
    "Kempston", "CursorProtekAGF", "Sinclair2Left", "Sinclair1Right", "Fuller",
};

constexpr std::string_view kMouseNames[] = {"AMXMouse", "KempstonMouse"};

constexpr std::string_view kOtherControllerNames[] = {
    "Trickstick",
    "ZXLightGun",
    "ZebraGraphicsTablet",
    "DefenderLightGun",
};

// ZXInterface1 is also the network adapter with byte 0; the two differ by category.
constexpr std::string_view kSerialPortNames[] = {"ZXInterface1", "ZXSpectrum128k"};

// Bytes run along the rows, not down the columns: Tasman is 3, DKTronics 4 and Standard8255 0x0A.
constexpr std::string_view kParallelPortNames[] = {
    "KempstonS",  "KempstonE",     "ZXSpectrumPlus3", "Tasman",
    "DKTronics",  "Hilderbay",     "INESPrinterface", "ZXLPrintInterface3",
    "MultiPrint", "OpusDiscovery", "Standard8255",
};

constexpr std::string_view kPrinterNames[] = {
    "ZXPrinterAlphacom32Compatibles",
    "GenericPrinter",
    "EPSONCompatible",
};

constexpr std::string_view kModemNames[] = {"PrismVTX5000", "TS2050Westridge2050"};

constexpr std::string_view kDigitizerNames[] = {
    "RDDigitalTracer",
    "DKTronicsLightPen",
    "BritishMicroGraphPad",
    "RomanticRobotVideoface",
};

// With a single name in the table, 0 is the one listed byte.
constexpr std::string_view kNetworkAdapterNames[] = {"ZXInterface1"};
constexpr std::string_view kKeyboardNames[] = {"KeypadForZXSpectrum128k"};
constexpr std::string_view kAdcDacNames[] = {"HarleySystemsADC82", "BlackboardElectronics"};
constexpr std::string_view kEpromProgrammerNames[] = {"OrmeElectronics"};
constexpr std::string_view kGraphicsDeviceNames[] = {"WRXHiRes", "G007", "Memotech",
                                                     "LambdaColour"};

// Compatibility byte 0 is Runs and 3 is DoesntRun; 4 and above have no name and are shown in
// decimal.
constexpr std::string_view kInformationNames[] = {"Runs", "Uses", "RunsDoesntUse", "DoesntRun"};

// A HardwareType's alternative index is its category byte.
static_assert(std::variant_size_v<HardwareType> == std::size(kCategoryNames));

}  // namespace

// The argument is an empty tag that only selects the overload, which works because the
// enumerations are distinct types. The returned spans stay valid for the whole run, since the
// tables have static storage.
std::span<const std::string_view> vocabulary_names(VocabularyOf<HardwareCategory>) {
  return kCategoryNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<ComputerId>) {
  return kComputerNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<ExternalStorageId>) {
  return kExternalStorageNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<RomRamId>) { return kRomRamNames; }
std::span<const std::string_view> vocabulary_names(VocabularyOf<SoundId>) { return kSoundNames; }
std::span<const std::string_view> vocabulary_names(VocabularyOf<JoystickId>) {
  return kJoystickNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<MouseId>) { return kMouseNames; }
std::span<const std::string_view> vocabulary_names(VocabularyOf<OtherControllerId>) {
  return kOtherControllerNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<SerialPortId>) {
  return kSerialPortNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<ParallelPortId>) {
  return kParallelPortNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<PrinterId>) {
  return kPrinterNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<ModemId>) { return kModemNames; }
std::span<const std::string_view> vocabulary_names(VocabularyOf<DigitizerId>) {
  return kDigitizerNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<NetworkAdapterId>) {
  return kNetworkAdapterNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<KeyboardId>) {
  return kKeyboardNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<AdcDacId>) { return kAdcDacNames; }
std::span<const std::string_view> vocabulary_names(VocabularyOf<EpromProgrammerId>) {
  return kEpromProgrammerNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<GraphicsDeviceId>) {
  return kGraphicsDeviceNames;
}
std::span<const std::string_view> vocabulary_names(VocabularyOf<HardwareInformation>) {
  return kInformationNames;
}

// A category outside the table has an empty name, which leaves just "::".
std::string hardware_category_prefix(HardwareCategory category) {
  return std::string(vocabulary_name(category)) + "::";
}

// The visitor is instantiated for each alternative, so the identifier is looked up in the table of
// its own enumeration: index 4 with a Known 0 joins "Joystick::" and "Kempston".
std::string hardware_type_text(const HardwareType& type) {
  return hardware_category_prefix(hardware_category(type)) +
         std::visit([](const auto& id) { return vocabulary_text(id); }, type);
}

}  // namespace zarvel
