/*
 * Opens real audio outputs on SDL's dummy, disk and ALSA drivers and checks refused settings,
 * buffer sizes, the queue, loss detection and the samples delivered. SDL takes its driver from the
 * environment, so a test that picks one sets the variable before it opens the output. Playback
 * tests take a sink from the output, pause it, append sequences, then play and poll the queue
 * until it is empty. The disk driver's file shows what the device received.
 */
#include "play/audio_output.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "play/sequence_waveform.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using namespace std::chrono_literals;
using testing::ScopedTempDir;
using testing::sequence;

// Sets an environment variable for the scope, then puts back what was there.
class ScopedEnv {
 public:
  // The old value is copied into a string because the pointer from getenv may not survive the
  // setenv that follows. The name is kept only as a pointer, so it must outlive the object;
  // callers pass literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that was unset before is removed again, since setting it to an empty string would
    // not be the same.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

Config settings(std::uint32_t rate, std::uint32_t ms) {
  Config config;
  config.sample_rate = rate;
  config.buffer_length_ms = ms;
  return config;
}

// Gives up after 10 s of counted sleeps, so a stalled device fails a test instead of hanging it.
// An empty queue means that the sources were consumed, not that the driver has finished with their
// samples.
bool wait_until_empty(const AudioSink& sink) {
  for (auto waited = 0ms; waited < 10s; waited += 5ms) {
    if (sink.queued() == 0) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(AudioOutput, RefusesSettingsNoDeviceCanTake) {
  struct Case {
    std::uint32_t rate, ms;
    const char* message;
  };
  // One limit per case: 5 ms at 100 Hz is half a frame, which rounds down to none; 4294967295 ms
  // at 44100 Hz is about 189 billion frames, beyond 32 bits; 3000000000 Hz gives a modest 3000000
  // frames, but the rate exceeds the int that SDL keeps it in.
  const Case cases[] = {
      {0, 200, "Unable to configure audio device: a sample rate of 0 cannot be played"},
      {100, 5,
       "Unable to configure audio device: a buffer of 5 ms at 100 samples per second holds no "
       "whole frame"},
      {44100, 4294967295u,
       "Unable to configure audio device: a buffer of 4294967295 ms at 44100 samples per "
       "second is too large"},
      {3000000000u, 1,
       "Unable to configure audio device: a sample rate of 3000000000 samples per second is "
       "more than the audio output takes"},
  };
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.ms << " ms");
    const auto output = open_audio_output(settings(c.rate, c.ms));
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().message, c.message);
  }
}

TEST(AudioOutput, OpensTheRequestedBufferAndPlaysTheQueue) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  struct Case {
    std::uint32_t rate, ms, frames;
    Uint16 device_frames;
  };
  // Frames are rate times ms over 1000, rounded down: 22050 * 45 / 1000 = 992.25 gives 992. In the
  // last case the output still reports 76800 frames, while the device's 16-bit field holds at most
  // 65535.
  const Case cases[] = {
      {44100, 200, 8820, 8820},
      {48000, 25, 1200, 1200},
      {22050, 45, 992, 992},
      {192000, 400, 76800, 65535},  // more than SDL takes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.ms << " ms");
    auto output = open_audio_output(settings(c.rate, c.ms));
    ASSERT_TRUE(output.has_value()) << output.error().message;
    EXPECT_EQ((*output)->frames(), c.frames);
    const SDL_AudioSpec& spec = (*output)->device_spec();
    EXPECT_EQ(spec.freq, static_cast<int>(c.rate));
    EXPECT_EQ(spec.format, AUDIO_F32SYS);
    EXPECT_EQ(spec.channels, 2);  // the dummy driver names no default: stereo
    EXPECT_EQ(spec.samples, c.device_frames);
    EXPECT_FALSE((*output)->converts());
  }

  auto output = open_audio_output(settings(44100, 10));
  ASSERT_TRUE(output.has_value()) << output.error().message;
  std::unique_ptr<AudioSink> sink = (*output)->sink();
  // Paused before the first append, so that no callback can take a source early. The 100 ms wait
  // spans about ten buffers, and the 900 samples would fill little more than two, so a sink that
  // ignored the pause would be found empty.
  sink->pause();
  for (int i = 0; i < 3; ++i) sink->append(sequence(std::vector<float>(300, 1.0f)));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(sink->queued(), 3u);  // paused: nothing is consumed
  sink->play();
  EXPECT_TRUE(wait_until_empty(*sink));

  // Paused again so that the zero after stop() comes from stop() itself and not from playback.
  sink->pause();
  sink->append(sequence(std::vector<float>(300, 1.0f)));
  sink->append(sequence(std::vector<float>(300, 1.0f)));
  sink->stop();
  EXPECT_EQ(sink->queued(), 0u);
  sink->append(sequence(std::vector<float>(300, 1.0f)));
  sink->clear();
  EXPECT_EQ(sink->queued(), 0u);
}

// A device whose callback stops being called counts as lost once it has been silent for
// several buffer lengths, and not before; holding the device's lock keeps SDL from calling
// back. A slow turn of the caller's own thread is no silence of the device.
TEST(AudioOutput, NoticesADeviceThatStopsCallingBack) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto output = open_audio_output(settings(44100, 10));
  ASSERT_TRUE(output.has_value()) << output.error().message;
  std::unique_ptr<AudioSink> sink = (*output)->sink();
  // Asks every 50 ms, five buffer lengths apart, for longer than the silence that counts as a loss
  // below. Time between two calls of lost() must not be taken for silence.
  for (auto waited = 0ms; waited < 700ms; waited += 50ms) {
    EXPECT_EQ((*output)->lost(), std::nullopt);
    std::this_thread::sleep_for(50ms);
  }

  // With 10 ms buffers, 200 ms of silence must still pass, while about 800 ms in all must be
  // reported.
  SDL_LockAudioDevice((*output)->device());
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ((*output)->lost(), std::nullopt) << "a short silence is no loss";
  std::this_thread::sleep_for(600ms);
  const std::optional<std::string> lost = (*output)->lost();
  // Unlocked before the assertions: a failed ASSERT returns from the test, and would leave the
  // device locked while the output is destroyed.
  SDL_UnlockAudioDevice((*output)->device());
  ASSERT_TRUE(lost.has_value());
  EXPECT_TRUE(lost->starts_with("the device has asked for no sound for ")) << *lost;
  EXPECT_TRUE(lost->ends_with(" ms")) << *lost;

  // Calling back again, it plays on.
  bool back = false;
  for (auto waited = 0ms; !back && waited < 5s; waited += 10ms) {
    std::this_thread::sleep_for(10ms);
    back = !(*output)->lost().has_value();
  }
  EXPECT_TRUE(back);
}

// SDL's disk driver writes what the device is given to a file.
TEST(AudioOutput, DeviceReceivesTheSamplesInOrderOnEveryChannel) {
  const ScopedTempDir dir;
  const std::string file = (dir.path() / "out.raw").string();
  std::vector<float> expected;
  {
    // The sink and the output are destroyed at the end of this scope, before the file is read.
    const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnv path("SDL_DISKAUDIOFILE", file);
    auto output = open_audio_output(settings(44100, 10));
    ASSERT_TRUE(output.has_value()) << output.error().message;
    std::unique_ptr<AudioSink> sink = (*output)->sink();
    sink->pause();
    // Sources of 100 to 500 samples do not line up with the 441-frame buffer, so joins fall inside
    // a callback. Values run from 1.000 to 1.099 for the first source and 5.000 to 5.499 for the
    // last: all differ and none is zero, so a lost, repeated or swapped sample shows.
    for (int source = 1; source <= 5; ++source) {
      std::vector<float> samples(100 * static_cast<std::size_t>(source));
      for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(source) + static_cast<float>(i) / 1000.0f;
      }
      expected.insert(expected.end(), samples.begin(), samples.end());
      sink->append(sequence(samples));
    }
    sink->play();
    ASSERT_TRUE(wait_until_empty(*sink));
    std::this_thread::sleep_for(50ms);  // the last buffer reaches the file
  }

  std::ifstream in(file, std::ios::binary);
  std::vector<float> written;
  float sample;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) written.push_back(sample);
  ASSERT_EQ(written.size() % 2, 0u);
  std::vector<float> heard;
  // The file holds interleaved stereo floats. Zeros are the silence around the sound, and dropping
  // them loses nothing, as no expected sample is zero.
  for (std::size_t i = 0; i < written.size(); i += 2) {
    EXPECT_EQ(written[i], written[i + 1]) << "frame " << i / 2;
    if (written[i] != 0) heard.push_back(written[i]);
  }
  EXPECT_EQ(heard, expected);
}

// The failure carries the whole message for the user, and nothing else reaches stderr.
TEST(AudioOutput, FailsWithTheMessageAlone) {
  const ScopedTempDir dir;
  const std::string empty_config = (dir.path() / "asound.conf").string();
  std::ofstream(empty_config).close();
  // Returns an empty string if the output opens after all, so the caller's comparison fails too
  // and error() is not read on a success.
  const auto failure = [](const Config& config) {
    ::testing::internal::CaptureStderr();
    const auto output = open_audio_output(config);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(output.has_value());
    return output ? std::string() : output.error().message;
  };
  {
    // An ALSA set-up without any device: it also writes its own complaints to stderr.
    const ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    const ScopedEnv config("ALSA_CONFIG_PATH", empty_config);
    EXPECT_EQ(failure(Config{}), "No default audio output device is found.");
  }
  {
    const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    const std::string message = failure(Config{});
    EXPECT_TRUE(message.starts_with("Unable to open audio device: ")) << message;
    // The reason after the prefix is left open; it only has to be there.
    EXPECT_GT(message.size(), std::string_view("Unable to open audio device: ").size());
  }
  // The scopes above have restored the driver variable, so this runs with whatever the environment
  // names and must still report the rate.
  EXPECT_EQ(failure(settings(0, 200)),
            "Unable to configure audio device: a sample rate of 0 cannot be played");
}

}  // namespace
}  // namespace zarvel
