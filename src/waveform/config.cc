/*
 * Turns a file's extension into a platform, a platform into its name, and the volume and inversion
 * settings into one signed multiplier for output samples.
 */
#include "waveform/config.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zarvel {

std::string_view platform_name(Platform platform) {
  return platform == Platform::AmstradCPC ? "AmstradCPC" : "ZXSpectrum";
}

std::optional<Platform> platform_from_file_name(const std::filesystem::path& path) {
  std::string extension = path.filename().extension().string();
  if (!extension.empty()) extension.erase(0, 1);  // the dot
  // std::tolower is undefined for negative values other than EOF, so each character passes through
  // unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "cdt") return Platform::AmstradCPC;
  if (extension == "tzx" || extension == "tap") return Platform::ZXSpectrum;
  return std::nullopt;
}

float output_gain(const Config& config) {
  // A volume of 50 gives 0.5, or -0.5 when inverted.
  const float gain = static_cast<float>(config.volume_percent) / 100.0f;
  return config.invert ? -gain : gain;
}

}  // namespace zarvel
