// A capture device, opened for mono 32-bit float samples at a chosen rate. SDL's audio
// thread queues what the device records; the owner takes it from the queue.
#ifndef ZARVEL_PLAY_AUDIO_INPUT_H_
#define ZARVEL_PLAY_AUDIO_INPUT_H_

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/failure.h"

namespace zarvel {

class AudioInput {
 public:
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;
  // Stops the recording and closes the device.
  ~AudioInput();

  // Replaces the contents of `samples` with what the device has recorded since the last call
  // (possibly nothing). One thread.
  void take(std::vector<float>& samples);

  // Why the device has stopped recording, or nullopt while it records: SDL reports it
  // stopped (disconnected), or nothing has come for kSilenceLimit.
  std::optional<std::string> lost() const;

  std::uint32_t sample_rate() const { return sample_rate_; }
  // The name of the device chosen by name; empty for the default device.
  const std::string& device_name() const { return device_name_; }

  // A working device delivers a buffer every few tens of milliseconds, silence included.
  static constexpr auto kSilenceLimit = std::chrono::seconds(2);

 private:
  friend Result<std::unique_ptr<AudioInput>> open_audio_input(
      std::uint32_t sample_rate, const std::optional<std::string>& device);
  AudioInput() = default;

  SDL_AudioDeviceID device_ = 0;
  bool sdl_started_ = false;
  std::uint32_t sample_rate_ = 0;
  std::string device_name_;
  std::chrono::steady_clock::time_point last_samples_;
};

// Opens the default capture device, or the one `device` names (see `choose_device` in
// play/sdl_audio.h), for mono samples at `sample_rate`; SDL converts from whatever the device
// records. On failure, the complete message for the user: "Unable to open audio device:
// <reason>", or for a name that picks no device a usage error that lists the capture devices.
Result<std::unique_ptr<AudioInput>> open_audio_input(
    std::uint32_t sample_rate, const std::optional<std::string>& device = std::nullopt);

}  // namespace zarvel

#endif  // ZARVEL_PLAY_AUDIO_INPUT_H_
