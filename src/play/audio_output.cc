#include "play/audio_output.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "play/player.h"
#include "play/queue_sink.h"
#include "play/sdl_audio.h"

namespace zarvel {
namespace {

constexpr std::string_view kNoDevice = "No default audio output device is found.";
// SDL_AudioSpec::samples is 16 bits wide.
constexpr std::uint32_t kMaxDeviceFrames = 65535;
// SDL_Unsupported()'s text: the driver cannot report a default device.
constexpr std::string_view kSdlUnsupported = "That operation is not supported";
// A working device calls back once per buffer; one that has not called for this many buffer
// lengths, and for at least the floor, has stopped. The floor keeps a busy machine's late
// callbacks at small buffers from counting as a loss.
constexpr int kSilentBuffers = 3;
constexpr auto kSilenceFloor = std::chrono::milliseconds(500);

std::string configure_error(std::string_view reason) {
  return fmt::format("Unable to configure audio device: {}", reason);
}

tl::expected<std::uint32_t, std::string> checked_frames(const Config& config) {
  if (config.sample_rate == 0) {
    return tl::unexpected(configure_error("a sample rate of 0 cannot be played"));
  }
  if (config.sample_rate > static_cast<std::uint32_t>(INT_MAX)) {
    return tl::unexpected(configure_error(
        fmt::format("a sample rate of {} samples per second is more than the audio output takes",
                    config.sample_rate)));
  }
  const std::optional<std::uint32_t> frames = buffer_frames(config);
  if (!frames) {
    return tl::unexpected(
        configure_error(fmt::format("a buffer of {} ms at {} samples per second is too large",
                                    config.buffer_length_ms, config.sample_rate)));
  }
  if (*frames == 0) {
    return tl::unexpected(configure_error(
        fmt::format("a buffer of {} ms at {} samples per second holds no whole frame",
                    config.buffer_length_ms, config.sample_rate)));
  }
  return *frames;
}

struct DefaultDevice {
  int channels;
  bool known;  // the driver named a default device or listed at least one
};

// The channel count to ask for is the default device's. Where the driver cannot name a
// default (SDL's dummy and disk drivers, ALSA), the first listed device's, else stereo.
tl::expected<DefaultDevice, std::string> find_default_device() {
  char* name = nullptr;
  SDL_AudioSpec spec{};
  SDL_ClearError();
  if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
    SDL_free(name);
    return DefaultDevice{spec.channels > 0 ? spec.channels : 2, true};
  }
  if (std::string_view(SDL_GetError()) != kSdlUnsupported)
    return tl::unexpected(std::string(kNoDevice));
  const int count = SDL_GetNumAudioDevices(0);
  spec = {};
  if (count > 0 && SDL_GetAudioDeviceSpec(0, 0, &spec) == 0 && spec.channels > 0) {
    return DefaultDevice{spec.channels, true};
  }
  return DefaultDevice{2, count > 0};
}

// Devices of outputs that have gone: paused and still open, each holding its own start of
// SDL's audio subsystem.
std::vector<SDL_AudioDeviceID>& retired_devices() {
  static std::vector<SDL_AudioDeviceID> devices;
  return devices;
}

void close_retired_devices() {
  for (const SDL_AudioDeviceID device : retired_devices()) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  retired_devices().clear();
}

}  // namespace

AudioOutput::~AudioOutput() {
  const QuietStderr quiet;
  if (device_) {
    // SDL calls back under the device's lock and checks the pause under it: once this
    // returns the callback has finished and is not called again.
    SDL_PauseAudioDevice(device_, 1);
    retired_devices().push_back(device_);
  } else if (sdl_started_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  renderer_.reset();
}

std::int64_t AudioOutput::now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::optional<std::string> AudioOutput::lost() const {
  if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
    return std::string("the device was disconnected");
  }
  const auto silent =
      std::chrono::nanoseconds(now_ns() - last_callback_ns_.load(std::memory_order_relaxed));
  if (silent > silence_limit_) {
    return fmt::format("the device has asked for no sound for {} ms",
                       std::chrono::duration_cast<std::chrono::milliseconds>(silent).count());
  }
  return std::nullopt;
}

std::unique_ptr<AudioSink> AudioOutput::sink() const { return std::make_unique<QueueSink>(queue_); }

void AudioOutput::callback(void* output, Uint8* stream, int len) {
  auto* const self = static_cast<AudioOutput*>(output);
  const std::int64_t now = now_ns();
  self->last_callback_ns_.store(now, std::memory_order_relaxed);
  if (self->queue_->queued() > 0 && !self->queue_->paused()) {
    self->last_sound_ns_.store(now, std::memory_order_relaxed);
  }
  self->renderer_->render(stream, static_cast<std::size_t>(len));
}

void AudioOutput::play_out() const {
  const std::int64_t heard_by =
      last_sound_ns_.load(std::memory_order_relaxed) + 2 * device_buffer_.count();
  const std::int64_t left = heard_by - now_ns();
  if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

std::optional<std::string> unplayable_settings(const Config& config) {
  const tl::expected<std::uint32_t, std::string> frames = checked_frames(config);
  if (frames) return std::nullopt;
  return frames.error();
}

Result<std::unique_ptr<AudioOutput>> open_audio_output(const Config& config,
                                                       const std::optional<std::string>& device) {
  const tl::expected<std::uint32_t, std::string> frames = checked_frames(config);
  if (!frames) return tl::unexpected(Failure{frames.error()});
  const int rate = static_cast<int>(config.sample_rate);

  quiet_audio_libraries();
  const QuietStderr quiet;
  close_retired_devices();
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return tl::unexpected(Failure{open_error(SDL_GetError())});
  output->sdl_started_ = true;
  tl::expected<DefaultDevice, std::string> found = find_default_device();
  if (device) {
    const std::vector<std::string> names = device_names(AudioDirection::Output);
    const std::optional<std::size_t> index = choose_device(names, *device);
    if (!index)
      return tl::unexpected(
          Failure{unknown_device(AudioDirection::Output, *device, names), kExitUsage});
    output->device_name_ = names[*index];
    SDL_AudioSpec spec{};
    const int channels =
        SDL_GetAudioDeviceSpec(static_cast<int>(*index), 0, &spec) == 0 && spec.channels > 0
            ? spec.channels
            : 2;
    found = DefaultDevice{channels, true};
  }
  const tl::expected<DefaultDevice, std::string>& chosen = found;
  if (!chosen) return tl::unexpected(Failure{chosen.error()});

  SDL_AudioSpec request{};
  request.freq = rate;
  request.format = AUDIO_F32SYS;
  request.channels = static_cast<Uint8>(chosen->channels);
  request.samples = static_cast<Uint16>(std::min(*frames, kMaxDeviceFrames));
  request.callback = &AudioOutput::callback;
  request.userdata = output.get();
  SDL_AudioSpec obtained{};
  // With no changes allowed SDL converts to whatever the hardware runs at by itself.
  const char* const name = device ? output->device_name_.c_str() : nullptr;
  output->device_ = SDL_OpenAudioDevice(name, 0, &request, &obtained, 0);
  if (!output->device_) {
    const std::string first_error = SDL_GetError();
    request.samples = 0;  // SDL's default for the rate
    output->device_ = SDL_OpenAudioDevice(name, 0, &request, &obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (!output->device_) {
      if (!chosen->known) return tl::unexpected(Failure{std::string(kNoDevice)});
      return tl::unexpected(Failure{configure_error(first_error)});
    }
  }

  auto renderer = DeviceRenderer::create(output->queue_, rate, obtained, output_gain(config));
  if (!renderer) return tl::unexpected(Failure{configure_error(renderer.error())});
  output->renderer_ = std::move(*renderer);
  output->device_spec_ = obtained;
  output->frames_ = *frames;
  output->device_buffer_ = std::chrono::nanoseconds(std::int64_t{1'000'000'000} * obtained.samples /
                                                    std::max(obtained.freq, 1));
  output->silence_limit_ =
      std::max<std::chrono::nanoseconds>(kSilentBuffers * output->device_buffer_, kSilenceFloor);
  output->last_callback_ns_.store(AudioOutput::now_ns(), std::memory_order_relaxed);
  SDL_PauseAudioDevice(output->device_, 0);  // the callback runs from now on
  return output;
}

}  // namespace zarvel
