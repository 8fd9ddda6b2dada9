// Helpers for waveform tests: configs, draining a waveform, and samples as runs of one value.
#ifndef ZARVEL_TESTS_WAVEFORM_WAVEFORM_TEST_SUPPORT_H_
#define ZARVEL_TESTS_WAVEFORM_WAVEFORM_TEST_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "waveform/config.h"
#include "waveform/waveform.h"

namespace zarvel::testing {

inline ConfigRef config_at(std::uint32_t sample_rate = 44100, std::int32_t percent = 0) {
  Config config;
  config.sample_rate = sample_rate;
  config.playback_duration_percent = percent;
  return make_config(config);
}

// Every sample `next` still gives (stops at `limit`, so a runaway waveform fails, not hangs).
inline std::vector<float> drain(Waveform& wave, std::size_t limit = 50'000'000) {
  std::vector<float> samples;
  while (samples.size() < limit) {
    const std::optional<float> sample = wave.next();
    if (!sample) break;
    samples.push_back(*sample);
  }
  return samples;
}

// Takes up to n samples; returns how many of the n could not be taken.
inline std::size_t skip(Waveform& wave, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!wave.next()) return n - i;
  }
  return 0;
}

// A stretch of equal samples.
struct SampleRun {
  float sample;
  std::size_t length;
  bool operator==(const SampleRun&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SampleRun& run) {
  return out << run.sample << " x" << run.length;
}

inline std::vector<SampleRun> runs(const std::vector<float>& samples) {
  std::vector<SampleRun> result;
  for (const float sample : samples) {
    if (result.empty() || result.back().sample != sample) {
      result.push_back({sample, 1});
    } else {
      ++result.back().length;
    }
  }
  return result;
}

// A picture from a pattern of 'H' (a high cell) and 'L' (a low cell).
inline std::string cells(const std::string& pattern) {
  std::string text;
  for (const char c : pattern) text += c == 'H' ? "\u2588" : " ";
  return text;
}

// The time of sample `index` to the nearest nanosecond: seeking there lands on that sample.
inline Duration time_of_sample(std::uint64_t index, std::uint32_t sample_rate) {
  return Duration(
      static_cast<std::int64_t>((static_cast<long double>(index) * 1e9L) / sample_rate + 0.5L));
}

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_WAVEFORM_WAVEFORM_TEST_SUPPORT_H_
