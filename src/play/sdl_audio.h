// What the audio output and the audio input share of SDL's audio: quiet set-up, the devices
// it lists and the choice of one by name.
#ifndef ZARVEL_PLAY_SDL_AUDIO_H_
#define ZARVEL_PLAY_SDL_AUDIO_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/failure.h"

namespace zarvel {

// Which of SDL's two lists of devices.
enum class AudioDirection { Output, Input };

// Sends standard error to /dev/null while it lives. ALSA and the sound server clients
// write their diagnostics there when a device is opened or closed, which would land in
// the terminal view; our own messages are written after it has gone.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Silences ALSA's and SDL's own diagnostics; before SDL's audio starts.
void quiet_audio_libraries();

// "Unable to open audio device: <reason>".
std::string open_error(std::string_view reason);

// The names SDL lists, with its audio subsystem started.
std::vector<std::string> device_names(AudioDirection direction);

// The devices the audio library lists, by name; the failure is a complete message.
Result<std::vector<std::string>> list_audio_devices(AudioDirection direction);

// The device that `wanted` names: the one of exactly that name, else the only one whose name
// holds it, ignoring case; nullopt when none does or several do.
std::optional<std::size_t> choose_device(const std::vector<std::string>& devices,
                                         std::string_view wanted);

// The usage message for a name that picks no single device of `names`, which it lists.
std::string unknown_device(AudioDirection direction, std::string_view wanted,
                           const std::vector<std::string>& names);

}  // namespace zarvel

#endif  // ZARVEL_PLAY_SDL_AUDIO_H_
