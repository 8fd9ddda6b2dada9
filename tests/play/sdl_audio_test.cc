#include "play/sdl_audio.h"

#include <gtest/gtest.h>

namespace zarvel {
namespace {

TEST(ChooseDevice, AnExactNameOrAPartOnlyOneDeviceHas) {
  const std::vector<std::string> devices = {"Built-in Audio Analog Stereo", "USB Input",
                                            "USB Input 2", "Zarvel-Input"};
  const struct {
    const char* wanted;
    std::optional<std::size_t> chosen;
  } cases[] = {
      {"USB Input", 1},         // exact, though "USB Input 2" holds it too
      {"zarvel", 3},            // a part, in any case
      {"ANALOG", 0},            //
      {"USB", std::nullopt},    // held by two
      {"Input", std::nullopt},  // held by three
      {"Line", std::nullopt},   // by none
      {"", std::nullopt},       // held by all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_device(devices, c.wanted), c.chosen) << '"' << c.wanted << '"';
  }
  EXPECT_EQ(choose_device({}, "USB"), std::nullopt);
}

TEST(UnknownDevice, NamesTheKindAndListsTheDevicesSafely) {
  EXPECT_EQ(unknown_device(AudioDirection::Input, "usb", {"USB Input", "USB \x1b[2JInput 2"}),
            "No single audio capture device is named \"usb\"; the devices are:\n  USB Input\n  "
            "USB \u241b[2JInput 2");
  EXPECT_EQ(unknown_device(AudioDirection::Output, "x", {}),
            "No audio output device is named \"x\": none is listed");
}

}  // namespace
}  // namespace zarvel
