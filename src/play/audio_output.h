// The default audio output device, opened for the tape's mono samples at the configured
// rate, with the queue of sources that it plays. SDL's audio thread pulls the samples.
#ifndef ZARVEL_PLAY_AUDIO_OUTPUT_H_
#define ZARVEL_PLAY_AUDIO_OUTPUT_H_

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "play/audio_sink.h"
#include "play/device_renderer.h"
#include "play/source_queue.h"
#include "text/failure.h"
#include "waveform/config.h"

namespace zarvel {

class AudioOutput {
 public:
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  // Closes the device, silently; whatever is still queued is not heard.
  ~AudioOutput();

  // A sink on the output's queue, for the tape player. The queue outlives whichever of
  // the two goes first; the sink's queued sources end when the sink goes.
  std::unique_ptr<AudioSink> sink() const;
  // The buffer asked of the device: sample_rate × buffer_length_ms ÷ 1000 frames. SDL
  // takes at most 65535; a larger buffer is asked as 65535.
  std::uint32_t frames() const { return frames_; }
  // What the device opened with; SDL converts the queue's samples to it.
  const SDL_AudioSpec& device_spec() const { return device_spec_; }
  bool converts() const { return renderer_->converts(); }

 private:
  friend Result<std::unique_ptr<AudioOutput>> open_audio_output(const Config& config);
  AudioOutput() = default;
  static void callback(void* output, Uint8* stream, int len);

  std::shared_ptr<SourceQueue> queue_ = std::make_shared<SourceQueue>();
  std::unique_ptr<DeviceRenderer> renderer_;
  SDL_AudioDeviceID device_ = 0;
  bool sdl_started_ = false;
  SDL_AudioSpec device_spec_{};
  std::uint32_t frames_ = 0;
};

// The "Unable to configure audio device: <reason>" message for settings that no device can
// take (a sample rate of 0 or beyond SDL's range, a buffer of no whole frame or of more than
// 4294967295 frames); nullopt when they can be tried.
std::optional<std::string> unplayable_settings(const Config& config);

// Opens the default output device with a buffer of `frames` frames, 32-bit float samples,
// the device's own channel count and config.sample_rate, falling back to any format the
// device takes with SDL's default buffer. On failure, the complete message for the user:
// "No default audio output device is found.", "Unable to open audio device: <reason>" or
// "Unable to configure audio device: <reason>" (also for settings no device can take).
Result<std::unique_ptr<AudioOutput>> open_audio_output(const Config& config);

}  // namespace zarvel

#endif  // ZARVEL_PLAY_AUDIO_OUTPUT_H_
