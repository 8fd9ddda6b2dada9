/*
 * Renders queued sequences through a DeviceRenderer built for a made-up SDL_AudioSpec, so no audio
 * device is opened. The queue holds mono samples, and the output is interleaved in the device's
 * channels and format. A device with the same rate and float samples takes the direct path;
 * another rate or format goes through SDL's conversion.
 */
#include "play/device_renderer.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "play/sequence_waveform.h"

namespace zarvel {
namespace {

using testing::sequence;

SDL_AudioSpec device(int freq, SDL_AudioFormat format, int channels) {
  SDL_AudioSpec spec{};
  spec.freq = freq;
  spec.format = format;
  spec.channels = static_cast<Uint8>(channels);
  spec.samples = 256;
  return spec;
}

// Sample must match the format of the renderer's device. The count is of single samples, not
// frames, and render() takes bytes: 12 floats on three channels are 4 frames, or 48 bytes.
template <typename Sample>
std::vector<Sample> render(DeviceRenderer& renderer, std::size_t samples) {
  std::vector<Sample> out(samples);
  renderer.render(reinterpret_cast<std::uint8_t*>(out.data()), samples * sizeof(Sample));
  return out;
}

// One call crosses from the first source to the second and then past the end: three queued samples
// fill three frames, and the fourth is silence.
TEST(DeviceRenderer, CopiesEachSampleToEveryChannelAtTheSameRate) {
  auto queue = std::make_shared<SourceQueue>();
  queue->append(sequence({1, -1}));
  queue->append(sequence({0.5f}));
  auto renderer = DeviceRenderer::create(queue, 44100, device(44100, AUDIO_F32SYS, 3));
  ASSERT_TRUE(renderer.has_value());
  EXPECT_FALSE((*renderer)->converts());
  EXPECT_EQ(render<float>(**renderer, 12),
            (std::vector<float>{1, 1, 1, -1, -1, -1, 0.5f, 0.5f, 0.5f, 0, 0, 0}));
}

// The volume and the inversion reach the device whether SDL converts or not.
TEST(DeviceRenderer, AppliesTheGainToEverySample) {
  // The float device gives exactly -0.5. The 16-bit one has the same rate but needs conversion;
  // -0.5 of full scale is about -16384, with 2 allowed for scaling and rounding.
  for (const SDL_AudioFormat format : {AUDIO_F32SYS, AUDIO_S16SYS}) {
    SCOPED_TRACE(format);
    auto queue = std::make_shared<SourceQueue>();
    queue->append(sequence(std::vector<float>(2048, 1.0f)));
    auto renderer = DeviceRenderer::create(queue, 44100, device(44100, format, 1), -0.5f);
    ASSERT_TRUE(renderer.has_value());
    if (format == AUDIO_F32SYS) {
      for (const float s : render<float>(**renderer, 1024)) ASSERT_EQ(s, -0.5f);
    } else {
      for (const std::int16_t s : render<std::int16_t>(**renderer, 1024)) {
        ASSERT_NEAR(s, -16384, 2);
      }
    }
  }
}

// A device that opened at another rate or sample format still hears the tape at its speed.
TEST(DeviceRenderer, ConvertsRateAndFormatThroughSdl) {
  struct Case {
    int rate;
    SDL_AudioFormat format;
  };
  const Case cases[] = {{22050, AUDIO_F32SYS}, {48000, AUDIO_S16SYS}, {96000, AUDIO_F32SYS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, format " << c.format);
    auto queue = std::make_shared<SourceQueue>();
    // 0.1 s high, then 0.1 s low, at 44100 samples per second.
    queue->append(sequence(std::vector<float>(4410, 1.0f)));
    queue->append(sequence(std::vector<float>(4410, -1.0f)));
    auto renderer = DeviceRenderer::create(queue, 44100, device(c.rate, c.format, 2));
    ASSERT_TRUE(renderer.has_value());
    EXPECT_TRUE((*renderer)->converts());

    // A tenth of a second more than was queued, so that the silence after the sound is rendered
    // too.
    const std::size_t frames = static_cast<std::size_t>(c.rate) * 3 / 10;  // 0.3 s
    std::vector<float> left, right;
    if (c.format == AUDIO_S16SYS) {
      // Equal sizes mean that the next sample is a left one; after it, left is one longer and the
      // next goes right.
      for (const std::int16_t s : render<std::int16_t>(**renderer, frames * 2)) {
        (left.size() == right.size() ? left : right).push_back(s / 32767.0f);
      }
    } else {
      for (const float s : render<float>(**renderer, frames * 2)) {
        (left.size() == right.size() ? left : right).push_back(s);
      }
    }
    EXPECT_EQ(left, right);
    // Where the level flips and ends tells the speed; the resampler's filter blurs the
    // edges by a few frames.
    std::size_t flip = 0, end = 0;
    // Zero stands for not found, so only the first crossing is kept, and a missing one fails the
    // checks below. At 22050 Hz the flip belongs near frame 2205 and the end near 4410; without
    // rate conversion the flip would come at 4410.
    for (std::size_t i = 1; i < left.size(); ++i) {
      if (left[i - 1] > 0 && left[i] <= 0 && flip == 0) flip = i;
      if (left[i - 1] < -0.5f && left[i] >= -0.5f && end == 0) end = i;
    }
    const double tenth = c.rate / 10.0;
    EXPECT_NEAR(static_cast<double>(flip), tenth, 40);
    EXPECT_NEAR(static_cast<double>(end), 2 * tenth, 40);
    // Levels are read in the middle of each tenth, far from the blurred edges: frames 1102, 3307
    // and 5512 at 22050 Hz.
    EXPECT_NEAR(left[static_cast<std::size_t>(tenth / 2)], 1.0, 0.02);
    EXPECT_NEAR(left[static_cast<std::size_t>(tenth * 1.5)], -1.0, 0.02);
    EXPECT_NEAR(left[static_cast<std::size_t>(tenth * 2.5)], 0.0, 0.02);
  }
}

}  // namespace
}  // namespace zarvel
