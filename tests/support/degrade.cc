#include "support/degrade.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace zarvel::testing {
namespace {

// A Butterworth section from the audio filter cookbook; written out here so that the chain
// that damages a recording shares no code with the decoder that repairs it.
class Section {
 public:
  Section(bool high, double rate, double hz) {
    const double w = 2 * std::numbers::pi * hz / rate;
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    b0_ = (high ? (1 + c) / 2 : (1 - c) / 2) / a0;
    b1_ = (high ? -(1 + c) : (1 - c)) / a0;
    b2_ = b0_;
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// The mean power of the loud part: 10 ms windows above a hundredth of the loudest one.
double sounding_power(const std::vector<float>& samples, std::uint32_t rate) {
  const std::size_t window = rate / 100;
  std::vector<double> powers;
  for (std::size_t at = 0; at + window <= samples.size(); at += window) {
    double sum = 0;
    for (std::size_t i = at; i < at + window; ++i) sum += double(samples[i]) * samples[i];
    powers.push_back(sum / window);
  }
  if (powers.empty()) return 0;
  const double loudest = *std::max_element(powers.begin(), powers.end());
  double sum = 0;
  std::size_t count = 0;
  for (const double p : powers) {
    if (p > loudest / 100) {
      sum += p;
      ++count;
    }
  }
  return count ? sum / count : 0;
}

// Where the signal starts, and where its last data pulse ends: the pause after a data block
// (silence or a held level, opened by a millisecond at the other level) goes, so the
// recording ends on that pulse with no edge after it.
std::pair<std::size_t, std::size_t> sounding_span(const std::vector<float>& samples,
                                                  std::uint32_t rate) {
  std::size_t first = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i] != samples[i - 1]) {
      first = i;
      break;
    }
  }
  std::size_t last = samples.size();
  const std::size_t long_run = rate * 85 / 100000;  // 0.85 ms: longer than any data pulse
  while (last > first) {
    std::size_t start = last - 1;
    while (start > first && samples[start - 1] == samples[last - 1]) --start;
    if (last - start < long_run && samples[last - 1] != 0) break;
    last = start;
  }
  return {first, last};
}

}  // namespace

Recording read_recording_file(const std::filesystem::path& path) {
  Recording out;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return out;
  out.rate = static_cast<std::uint32_t>(info.samplerate);
  std::vector<float> frames(static_cast<std::size_t>(info.frames) * info.channels);
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  for (std::size_t i = 0; i < frames.size(); i += info.channels) out.samples.push_back(frames[i]);
  return out;
}

bool write_recording_file(const std::filesystem::path& path, const Recording& recording,
                          bool pcm8) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(recording.rate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | (pcm8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_FLOAT);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const auto count = static_cast<sf_count_t>(recording.samples.size());
  const bool written = sf_writef_float(file, recording.samples.data(), count) == count;
  return sf_close(file) == 0 && written;
}

Recording degrade(const Recording& in, const Degradation& how) {
  std::vector<float> samples = in.samples;
  if (how.cut_ends && !samples.empty()) {
    auto [first, last] = sounding_span(samples, in.rate);
    first += in.rate / 10;
    if (last > first) samples = std::vector<float>(samples.begin() + first, samples.begin() + last);
  }
  if (how.speed != 1.0 || how.wow != 0) {
    // Read the tape at a varying rate: position advances by speed × (1 + wow × sin).
    std::vector<float> moved;
    double position = 0;
    const double step = 2 * std::numbers::pi * 0.5 / in.rate;
    for (std::size_t n = 0; position + 1 < samples.size(); ++n) {
      const auto i = static_cast<std::size_t>(position);
      const double f = position - i;
      moved.push_back(static_cast<float>(samples[i] * (1 - f) + samples[i + 1] * f));
      position += how.speed * (1 + how.wow * std::sin(step * n));
    }
    samples = std::move(moved);
  }
  if (how.band_limit) {
    Section h1(true, in.rate, 150), h2(true, in.rate, 150), l1(false, in.rate, 3000),
        l2(false, in.rate, 3000);
    for (float& x : samples) x = static_cast<float>(l2(l1(h2(h1(x)))));
  }
  if (how.snr_db) {
    const double noise_rms =
        std::sqrt(sounding_power(samples, in.rate) / std::pow(10.0, *how.snr_db / 10));
    std::mt19937 random(how.seed);
    std::normal_distribution<double> noise(0.0, noise_rms);
    for (float& x : samples) x = static_cast<float>(x + noise(random));
  }
  float peak = 0;
  for (const float x : samples) peak = std::max(peak, std::fabs(x));
  const double gain = peak > 0 ? std::pow(10.0, how.peak_dbfs / 20) / peak : 1.0;
  for (float& x : samples) {
    x = static_cast<float>(x * gain * (how.invert ? -1 : 1) + how.offset);
    x = std::clamp(x, -1.0f, 1.0f);
  }
  return Recording{in.rate, std::move(samples)};
}

}  // namespace zarvel::testing
