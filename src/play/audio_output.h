// The default audio output device, opened for the tape's mono samples at the configured
// rate, with the queue of sources that it plays. SDL's audio thread pulls the samples.
#ifndef ZARVEL_PLAY_AUDIO_OUTPUT_H_
#define ZARVEL_PLAY_AUDIO_OUTPUT_H_

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // Silences the device at once: the callback is never called again, and whatever is still
  // queued is not heard. The device is left open, silent, and closed when the next output
  // opens or by the end of the process: closing it joins SDL's audio thread, which first
  // sleeps two buffer lengths of drain (0.4 s through PulseAudio and 0.8 s with the dummy
  // driver at the default buffer), and shutting SDL's audio down then joins the sound
  // server client's thread (up to 0.7 s more), for a sound nobody wants any more.
  ~AudioOutput();

  // Returns once the device has had the time to play what it was given: two of its buffer
  // lengths after the last callback that found sound queued. The device holds up to about
  // that much beyond the callback; SDL's own close waits as long for the same reason.
  void play_out() const;

  // Why the device has stopped playing, or nullopt while it plays: SDL reports it stopped
  // (disconnected), or the callback has not been called for several of the device's buffer
  // lengths. Safe to ask at any time from the thread that opened the output.
  std::optional<std::string> lost() const;

  // A sink on the output's queue, for the tape player. The queue outlives whichever of
  // the two goes first; the sink's queued sources end when the sink goes.
  std::unique_ptr<AudioSink> sink() const;
  // The buffer asked of the device: sample_rate × buffer_length_ms ÷ 1000 frames. SDL
  // takes at most 65535; a larger buffer is asked as 65535.
  std::uint32_t frames() const { return frames_; }
  // What the device opened with; SDL converts the queue's samples to it.
  const SDL_AudioSpec& device_spec() const { return device_spec_; }
  bool converts() const { return renderer_->converts(); }
  // For SDL calls that the output does not make itself.
  SDL_AudioDeviceID device() const { return device_; }
  // The name of the device chosen by name; empty for the default device.
  const std::string& device_name() const { return device_name_; }

 private:
  friend Result<std::unique_ptr<AudioOutput>> open_audio_output(
      const Config& config, const std::optional<std::string>& device);
  AudioOutput() = default;
  static void callback(void* output, Uint8* stream, int len);
  static std::int64_t now_ns();

  std::shared_ptr<SourceQueue> queue_ = std::make_shared<SourceQueue>();
  std::unique_ptr<DeviceRenderer> renderer_;
  SDL_AudioDeviceID device_ = 0;
  bool sdl_started_ = false;
  SDL_AudioSpec device_spec_{};
  std::uint32_t frames_ = 0;
  std::string device_name_;
  // When the callback last began, and last began with sound to play (steady clock,
  // nanoseconds); set by the audio thread.
  std::atomic<std::int64_t> last_callback_ns_{0};
  std::atomic<std::int64_t> last_sound_ns_{0};
  std::chrono::nanoseconds device_buffer_{0};
  // How long a callback may keep the output waiting before the device counts as lost.
  std::chrono::nanoseconds silence_limit_{0};
};

// The "Unable to configure audio device: <reason>" message for settings that no device can
// take (a sample rate of 0 or beyond SDL's range, a buffer of no whole frame or of more than
// 4294967295 frames); nullopt when they can be tried.
std::optional<std::string> unplayable_settings(const Config& config);

// Opens the default output device, or the one `device` names (see `choose_device` in
// play/sdl_audio.h), with a buffer of `frames` frames, 32-bit float samples, the device's own
// channel count and config.sample_rate, falling back to any format the device takes with SDL's
// default buffer. On failure, the complete message for the user: "No default audio output device is
// found.", "Unable to open audio device: <reason>", "Unable to configure audio device: <reason>"
// (also for settings no device can take), or for a name that picks no device a usage error that
// lists the devices.
Result<std::unique_ptr<AudioOutput>> open_audio_output(
    const Config& config, const std::optional<std::string>& device = std::nullopt);

}  // namespace zarvel

#endif  // ZARVEL_PLAY_AUDIO_OUTPUT_H_
