#include "play/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include <fmt/format.h>

#include "text/display_text.h"

namespace zarvel {
namespace {

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void ignore_sdl_log(void*, int, SDL_LogPriority, const char*) {}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int capture_flag(AudioDirection direction) { return direction == AudioDirection::Input ? 1 : 0; }

}  // namespace

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

void quiet_audio_libraries() {
  // ALSA also reports underruns while playing, from the audio thread. SDL loads libasound
  // by itself; loading it here first lets us set its error handler without linking it. The
  // library stays loaded so the handler stays set.
  static const bool done = [] {
    void* const library = dlopen("libasound.so.2", RTLD_NOW);
    if (!library) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (void* const symbol = dlsym(library, "snd_lib_error_set_handler")) {
      reinterpret_cast<SetHandler>(symbol)(&ignore_alsa_error);
    }
    return true;
  }();
  (void)done;
  SDL_LogSetOutputFunction(&ignore_sdl_log, nullptr);
}

std::string open_error(std::string_view reason) {
  return fmt::format("Unable to open audio device: {}", reason);
}

std::vector<std::string> device_names(AudioDirection direction) {
  std::vector<std::string> names;
  const int count = SDL_GetNumAudioDevices(capture_flag(direction));
  for (int i = 0; i < count; ++i) {
    const char* const name = SDL_GetAudioDeviceName(i, capture_flag(direction));
    names.emplace_back(name ? name : "");
  }
  return names;
}

Result<std::vector<std::string>> list_audio_devices(AudioDirection direction) {
  quiet_audio_libraries();
  const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return tl::unexpected(Failure{open_error(SDL_GetError())});
  std::vector<std::string> names = device_names(direction);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

std::optional<std::size_t> choose_device(const std::vector<std::string>& devices,
                                         std::string_view wanted) {
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i] == wanted) return i;
  }
  const std::string part = lower(wanted);
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (lower(devices[i]).find(part) == std::string::npos) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

std::string unknown_device(AudioDirection direction, std::string_view wanted,
                           const std::vector<std::string>& names) {
  const std::string_view kind =
      direction == AudioDirection::Input ? "audio capture device" : "audio output device";
  std::string message =
      names.empty()
          ? fmt::format("No {} is named \"{}\": none is listed", kind, tape_text(wanted))
          : fmt::format("No single {} is named \"{}\"; the devices are:", kind, tape_text(wanted));
  for (const std::string& name : names) message += "\n  " + tape_text(name);
  return message;
}

}  // namespace zarvel
