/*
 * Feeds the device's buffer by pulling mono samples from the shared queue, scaling them by the
 * gain, then either copying each to every channel or passing them through an SDL stream. The
 * choice is made once at creation and holds for the renderer's life. Both paths reuse one scratch
 * buffer, so a renderer serves one render call at a time.
 */
#include "play/device_renderer.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace zarvel {
namespace {

constexpr std::size_t kChunkFrames = 1024;

}  // namespace

// Both minimums matter: render divides by channels_, and an empty mono_ would leave render_direct
// looping without progress.
DeviceRenderer::DeviceRenderer(std::shared_ptr<SourceQueue> queue, const SDL_AudioSpec& device,
                               float gain)
    : queue_(std::move(queue)),
      gain_(gain),
      channels_(std::max<std::size_t>(device.channels, 1)),
      silence_(device.silence),
      mono_(std::max<std::size_t>(device.samples, kChunkFrames)) {}

tl::expected<std::unique_ptr<DeviceRenderer>, std::string> DeviceRenderer::create(
    std::shared_ptr<SourceQueue> queue, int source_rate, const SDL_AudioSpec& device, float gain) {
  std::unique_ptr<DeviceRenderer> renderer(new DeviceRenderer(std::move(queue), device, gain));
  if (device.format == AUDIO_F32SYS && device.freq == source_rate && device.channels > 0) {
    return renderer;
  }
  renderer->converter_ =
      SDL_NewAudioStream(AUDIO_F32SYS, 1, source_rate, device.format, device.channels, device.freq);
  if (!renderer->converter_) return tl::unexpected(std::string(SDL_GetError()));
  return renderer;
}

DeviceRenderer::~DeviceRenderer() {
  if (converter_) SDL_FreeAudioStream(converter_);
}

void DeviceRenderer::pull(std::span<float> out) {
  queue_->render(out);
  if (gain_ == 1.0f) return;
  for (float& sample : out) sample *= gain_;
}

void DeviceRenderer::render(std::uint8_t* out, std::size_t bytes) {
  if (converter_) {
    render_converted(out, bytes);
    return;
  }
  // SDL hands the callback its own float buffer, suitably aligned.
  render_direct(reinterpret_cast<float*>(out), bytes / (sizeof(float) * channels_));
}

void DeviceRenderer::render_direct(float* out, std::size_t frames) {
  while (frames > 0) {
    const std::size_t n = std::min(frames, mono_.size());
    const std::span<float> mono(mono_.data(), n);
    pull(mono);
    // For two channels, samples a, b become a, a, b, b.
    for (const float sample : mono) {
      std::fill_n(out, channels_, sample);
      out += channels_;
    }
    frames -= n;
  }
}

void DeviceRenderer::render_converted(std::uint8_t* out, std::size_t bytes) {
  // The converter keeps what it was given beyond this buffer for the next one. Its queue
  // may allocate while it grows; it reuses its blocks once the flow is steady.
  const int wanted = static_cast<int>(bytes);
  // Availability counts converted bytes: at equal rates, 1024 mono frames make at most 4096 bytes
  // of 16-bit stereo, so a request for 8192 needs several chunks.
  while (SDL_AudioStreamAvailable(converter_) < wanted) {
    pull(mono_);
    if (SDL_AudioStreamPut(converter_, mono_.data(),
                           static_cast<int>(mono_.size() * sizeof(float))) != 0) {
      // A refused chunk adds nothing to the stream, so looping on might never end.
      break;
    }
  }
  // SDL returns -1 on failure; taken as 0, it makes the whole buffer silence.
  const int got = std::max(SDL_AudioStreamGet(converter_, out, wanted), 0);
  std::memset(out + got, silence_, bytes - static_cast<std::size_t>(got));
}

}  // namespace zarvel
