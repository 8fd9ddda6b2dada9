// Turns the SourceQueue's mono samples, at the tape's sample rate, into the frames of
// the format the audio device opened with. Runs on the audio thread.
#ifndef ZARVEL_PLAY_DEVICE_RENDERER_H_
#define ZARVEL_PLAY_DEVICE_RENDERER_H_

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "play/source_queue.h"

namespace zarvel {

class DeviceRenderer {
 public:
  // For a device opened with `device`; nullptr-free result or SDL's reason for refusing
  // the conversion. A device at `source_rate` with 32-bit float samples gets the samples
  // as they are, copied to each channel; any other gets them through SDL's converter. Every
  // sample is multiplied by `gain` first (the volume, negative for an inverted signal).
  static tl::expected<std::unique_ptr<DeviceRenderer>, std::string> create(
      std::shared_ptr<SourceQueue> queue, int source_rate, const SDL_AudioSpec& device,
      float gain = 1.0f);
  DeviceRenderer(const DeviceRenderer&) = delete;
  DeviceRenderer& operator=(const DeviceRenderer&) = delete;
  ~DeviceRenderer();

  // Fills `bytes` bytes of device frames at `out`.
  void render(std::uint8_t* out, std::size_t bytes);
  // Whether SDL's converter stands between the queue and the device.
  bool converts() const { return converter_ != nullptr; }

 private:
  DeviceRenderer(std::shared_ptr<SourceQueue> queue, const SDL_AudioSpec& device, float gain);
  // The next out.size() samples of the queue, with the gain applied.
  void pull(std::span<float> out);
  void render_direct(float* out, std::size_t frames);
  void render_converted(std::uint8_t* out, std::size_t bytes);

  std::shared_ptr<SourceQueue> queue_;
  float gain_;
  std::size_t channels_;
  std::uint8_t silence_;
  SDL_AudioStream* converter_ = nullptr;
  std::vector<float> mono_;  // one chunk of the queue's samples, allocated once
};

}  // namespace zarvel

#endif  // ZARVEL_PLAY_DEVICE_RENDERER_H_
