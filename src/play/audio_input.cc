/*
 * Records through SDL's queue: open_audio_input starts the device, `take` empties the queue and
 * `lost` judges whether sound still comes. `lost` measures from last_samples_, which after opening
 * only `take` moves on, so `take` has to be called well within kSilenceLimit for the verdict to
 * mean anything.
 */
#include "play/audio_input.h"

#include <fmt/format.h>

#include "play/sdl_audio.h"

namespace zarvel {

// Also runs on an input that was only partly opened: each step is undone only if it was done, the
// device before the subsystem it belongs to.
AudioInput::~AudioInput() {
  const QuietStderr quiet;
  if (device_) SDL_CloseAudioDevice(device_);
  if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioInput::take(std::vector<float>& samples) {
  const Uint32 queued = SDL_GetQueuedAudioSize(device_);
  samples.resize(queued / sizeof(float));
  if (samples.empty()) return;
  const Uint32 got = SDL_DequeueAudio(device_, samples.data(),
                                      static_cast<Uint32>(samples.size() * sizeof(float)));
  // Cut to what really came, so that no zeros from the first resize pass for sound.
  samples.resize(got / sizeof(float));
  if (!samples.empty()) last_samples_ = std::chrono::steady_clock::now();
}

std::optional<std::string> AudioInput::lost() const {
  if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
    return std::string("the device was disconnected");
  }
  const auto silent = std::chrono::steady_clock::now() - last_samples_;
  if (silent > kSilenceLimit) {
    return fmt::format("the device has sent no sound for {} ms",
                       std::chrono::duration_cast<std::chrono::milliseconds>(silent).count());
  }
  return std::nullopt;
}

Result<std::unique_ptr<AudioInput>> open_audio_input(std::uint32_t sample_rate,
                                                     const std::optional<std::string>& device) {
  quiet_audio_libraries();
  const QuietStderr quiet;
  // Owned from here on, so every early return below closes what has been opened.
  std::unique_ptr<AudioInput> input(new AudioInput());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return tl::unexpected(Failure{open_error(SDL_GetError())});
  input->sdl_started_ = true;
  if (device) {
    const std::vector<std::string> names = device_names(AudioDirection::Input);
    const std::optional<std::size_t> index = choose_device(names, *device);
    if (!index) {
      return tl::unexpected(
          Failure{unknown_device(AudioDirection::Input, *device, names), kExitUsage});
    }
    input->device_name_ = names[*index];
  }
  SDL_AudioSpec request{};
  request.freq = static_cast<int>(sample_rate);
  request.format = AUDIO_F32SYS;
  request.channels = 1;
  request.samples = 1024;
  request.callback = nullptr;  // queued, taken by `take`
  SDL_AudioSpec obtained{};
  // A null name asks SDL for the default device.
  const char* const name = device ? input->device_name_.c_str() : nullptr;
  // With no changes allowed SDL converts from whatever the device records by itself.
  input->device_ = SDL_OpenAudioDevice(name, 1, &request, &obtained, 0);
  if (!input->device_) return tl::unexpected(Failure{open_error(SDL_GetError())});
  input->sample_rate_ = sample_rate;
  // Without this, `lost` would measure from the clock's epoch until the first samples came.
  input->last_samples_ = std::chrono::steady_clock::now();
  SDL_PauseAudioDevice(input->device_, 0);  // recording from now on
  return input;
}

}  // namespace zarvel
