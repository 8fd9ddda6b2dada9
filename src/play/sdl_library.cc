// The SDL2 functions that the audio output and input call, defined here and bound on first
// use to the SDL2 library loaded with dlopen. The program is not linked with SDL2, so the
// commands that never open audio (convert, inspect, decode) start without loading it and the
// fifty libraries it pulls in (display servers, sound servers, codecs): that saves about 20 ms
// and 3 MB of memory per start. A call to an SDL function not listed here fails to link; add
// it below in the same way.
//
// Without the library, SDL_InitSubSystem fails and SDL_GetError says why, so the audio output
// and input report it as they report any SDL failure; the other functions do nothing.
#include <SDL.h>
#include <dlfcn.h>

#include <string>

namespace zarvel {
namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

struct Library {
  void* handle = nullptr;
  std::string error;  // why it could not be loaded
};

const Library& library() {
  static const Library loaded = [] {
    Library library;
    library.handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) library.error = std::string("Cannot load ") + dlerror();
    return library;
  }();
  return loaded;
}

// The library's own definition of the function `ours` stands in for; null without the
// library. Looked up in the library's handle, so it can never find `ours` itself.
template <typename Function>
Function* real(Function* /*ours*/, const char* name) {
  void* const handle = library().handle;
  return handle ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
}

}  // namespace
}  // namespace zarvel

using zarvel::library;
using zarvel::real;

extern "C" {

int SDLCALL SDL_InitSubSystem(Uint32 flags) {
  static auto* const f = real(&SDL_InitSubSystem, "SDL_InitSubSystem");
  return f ? f(flags) : -1;
}

void SDLCALL SDL_QuitSubSystem(Uint32 flags) {
  static auto* const f = real(&SDL_QuitSubSystem, "SDL_QuitSubSystem");
  if (f) f(flags);
}

const char* SDLCALL SDL_GetError(void) {
  static auto* const f = real(&SDL_GetError, "SDL_GetError");
  return f ? f() : library().error.c_str();
}

void SDLCALL SDL_ClearError(void) {
  static auto* const f = real(&SDL_ClearError, "SDL_ClearError");
  if (f) f();
}

void SDLCALL SDL_free(void* mem) {
  static auto* const f = real(&SDL_free, "SDL_free");
  if (f) f(mem);
}

void SDLCALL SDL_LogSetOutputFunction(SDL_LogOutputFunction callback, void* userdata) {
  static auto* const f = real(&SDL_LogSetOutputFunction, "SDL_LogSetOutputFunction");
  if (f) f(callback, userdata);
}

int SDLCALL SDL_GetNumAudioDevices(int iscapture) {
  static auto* const f = real(&SDL_GetNumAudioDevices, "SDL_GetNumAudioDevices");
  return f ? f(iscapture) : -1;
}

const char* SDLCALL SDL_GetAudioDeviceName(int index, int iscapture) {
  static auto* const f = real(&SDL_GetAudioDeviceName, "SDL_GetAudioDeviceName");
  return f ? f(index, iscapture) : nullptr;
}

int SDLCALL SDL_GetDefaultAudioInfo(char** name, SDL_AudioSpec* spec, int iscapture) {
  static auto* const f = real(&SDL_GetDefaultAudioInfo, "SDL_GetDefaultAudioInfo");
  return f ? f(name, spec, iscapture) : -1;
}

int SDLCALL SDL_GetAudioDeviceSpec(int index, int iscapture, SDL_AudioSpec* spec) {
  static auto* const f = real(&SDL_GetAudioDeviceSpec, "SDL_GetAudioDeviceSpec");
  return f ? f(index, iscapture, spec) : -1;
}

SDL_AudioDeviceID SDLCALL SDL_OpenAudioDevice(const char* device, int iscapture,
                                              const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                              int allowed_changes) {
  static auto* const f = real(&SDL_OpenAudioDevice, "SDL_OpenAudioDevice");
  return f ? f(device, iscapture, desired, obtained, allowed_changes) : 0;
}

void SDLCALL SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
  static auto* const f = real(&SDL_PauseAudioDevice, "SDL_PauseAudioDevice");
  if (f) f(dev, pause_on);
}

SDL_AudioStatus SDLCALL SDL_GetAudioDeviceStatus(SDL_AudioDeviceID dev) {
  static auto* const f = real(&SDL_GetAudioDeviceStatus, "SDL_GetAudioDeviceStatus");
  return f ? f(dev) : SDL_AUDIO_STOPPED;
}

void SDLCALL SDL_LockAudioDevice(SDL_AudioDeviceID dev) {
  static auto* const f = real(&SDL_LockAudioDevice, "SDL_LockAudioDevice");
  if (f) f(dev);
}

void SDLCALL SDL_UnlockAudioDevice(SDL_AudioDeviceID dev) {
  static auto* const f = real(&SDL_UnlockAudioDevice, "SDL_UnlockAudioDevice");
  if (f) f(dev);
}

void SDLCALL SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
  static auto* const f = real(&SDL_CloseAudioDevice, "SDL_CloseAudioDevice");
  if (f) f(dev);
}

Uint32 SDLCALL SDL_DequeueAudio(SDL_AudioDeviceID dev, void* data, Uint32 len) {
  static auto* const f = real(&SDL_DequeueAudio, "SDL_DequeueAudio");
  return f ? f(dev, data, len) : 0;
}

Uint32 SDLCALL SDL_GetQueuedAudioSize(SDL_AudioDeviceID dev) {
  static auto* const f = real(&SDL_GetQueuedAudioSize, "SDL_GetQueuedAudioSize");
  return f ? f(dev) : 0;
}

SDL_AudioStream* SDLCALL SDL_NewAudioStream(SDL_AudioFormat src_format, Uint8 src_channels,
                                            int src_rate, SDL_AudioFormat dst_format,
                                            Uint8 dst_channels, int dst_rate) {
  static auto* const f = real(&SDL_NewAudioStream, "SDL_NewAudioStream");
  return f ? f(src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate) : nullptr;
}

void SDLCALL SDL_FreeAudioStream(SDL_AudioStream* stream) {
  static auto* const f = real(&SDL_FreeAudioStream, "SDL_FreeAudioStream");
  if (f) f(stream);
}

int SDLCALL SDL_AudioStreamPut(SDL_AudioStream* stream, const void* buf, int len) {
  static auto* const f = real(&SDL_AudioStreamPut, "SDL_AudioStreamPut");
  return f ? f(stream, buf, len) : -1;
}

int SDLCALL SDL_AudioStreamGet(SDL_AudioStream* stream, void* buf, int len) {
  static auto* const f = real(&SDL_AudioStreamGet, "SDL_AudioStreamGet");
  return f ? f(stream, buf, len) : -1;
}

int SDLCALL SDL_AudioStreamAvailable(SDL_AudioStream* stream) {
  static auto* const f = real(&SDL_AudioStreamAvailable, "SDL_AudioStreamAvailable");
  return f ? f(stream) : 0;
}

}  // extern "C"
