// Runtime settings shared, read-only, by the commands, blocks and waveforms.
#ifndef ZARVEL_WAVEFORM_CONFIG_H_
#define ZARVEL_WAVEFORM_CONFIG_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace zarvel {

enum class Platform { AmstradCPC, ZXSpectrum };

// "AmstradCPC" or "ZXSpectrum".
std::string_view platform_name(Platform platform);

// The platform named by the file's extension ("cdt" or "tzx", any case), or nullopt.
std::optional<Platform> platform_from_file_name(const std::filesystem::path& path);

struct Config {
  Platform platform = Platform::ZXSpectrum;
  std::uint32_t sample_rate = 44100;
  std::uint32_t buffer_length_ms = 200;
  std::int32_t playback_duration_percent = 0;
  // How the signal leaves the program (WAV samples, the audio output); the waveforms never
  // see these.
  bool invert = false;                // high becomes low
  std::uint8_t volume_percent = 100;  // the amplitude of a full-scale pulse, 1 to 100
};

// The factor for a sample on its way out: the volume as a fraction, negative when inverted.
// Exactly 1 by default, so the default output is untouched.
float output_gain(const Config& config);

// Built once, then only read; every block operation and waveform holds a share.
using ConfigRef = std::shared_ptr<const Config>;

inline ConfigRef make_config(Config config = {}) { return std::make_shared<const Config>(config); }

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_CONFIG_H_
