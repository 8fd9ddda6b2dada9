#include "decode/edge_detector.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "decode/filters.h"

namespace zarvel {
namespace {

// A square wave of alternating pulses of `lengths` (T-states), starting high, at `amplitude`,
// sampled at `rate` (each sample the level at its instant). `sampled` gets the pulse lengths
// as the samples hold them: each edge falls on the first sample after it.
std::vector<float> square(const std::vector<double>& lengths, std::uint32_t rate, float amplitude,
                          std::vector<double>* sampled = nullptr) {
  std::vector<float> out;
  bool high = true;
  const double per_sample = kClockHz / rate;
  double edge = 0;
  std::size_t previous = 0;
  for (const double length : lengths) {
    edge += length;
    while (static_cast<double>(out.size()) * per_sample < edge) {
      out.push_back(high ? amplitude : -amplitude);
    }
    if (sampled) sampled->push_back(static_cast<double>(out.size() - previous) * per_sample);
    previous = out.size();
    high = !high;
  }
  return out;
}

std::vector<Pulse> pulses_of(const std::vector<float>& samples, std::uint32_t rate,
                             float offset = 0) {
  BandPass filter(rate);
  EdgeDetector edges(rate);
  std::vector<Pulse> out;
  for (const float sample : samples) {
    if (auto pulse = edges.push(filter(sample + offset))) out.push_back(*pulse);
  }
  if (auto pulse = edges.finish()) out.push_back(*pulse);
  return out;
}

TEST(EdgeDetector, MeasuresPulsesToAFewTStatesAtAnyLevelAndOffset) {
  // A ROM pilot, then zero and one bits: pulses between 855 and 2168 T-states.
  std::vector<double> lengths(400, 2168);
  for (int i = 0; i < 100; ++i) {
    lengths.push_back(i % 4 < 2 ? 855 : 1710);
  }
  struct Case {
    std::uint32_t rate;
    float amplitude;
    float offset;
  };
  const Case cases[] = {{44100, 0.9f, 0},
                        {44100, 0.01f, 0},
                        {44100, 0.01f, 0.25f},
                        {22050, 0.5f, -0.25f},
                        {48000, -0.5f, 0}};
  for (const Case& c : cases) {
    std::vector<double> sampled;
    const std::vector<Pulse> pulses =
        pulses_of(square(lengths, c.rate, c.amplitude, &sampled), c.rate, c.offset);
    ASSERT_GE(pulses.size(), lengths.size() - 2) << c.rate << " " << c.amplitude;
    // Matched from the end: the last pulse is the one the recording's end cuts. The filters
    // need a few pulses at the start to settle.
    double worst = 0;
    for (std::size_t j = 1; j < lengths.size() - 20; ++j) {
      worst = std::max(worst, std::fabs(pulses[pulses.size() - 1 - j].t_states -
                                        sampled[sampled.size() - 1 - j]));
    }
    // Within 60 T-states (17 µs, 7 % of a ROM zero bit), the filters' smear included.
    EXPECT_LT(worst, 60.0) << c.rate << " " << c.amplitude << " " << c.offset;
  }
}

TEST(EdgeDetector, PolarityComesFromTheSignal) {
  const std::vector<double> lengths(300, 2168);
  const std::vector<Pulse> normal = pulses_of(square(lengths, 44100, 0.5f), 44100);
  const std::vector<Pulse> inverted = pulses_of(square(lengths, 44100, -0.5f), 44100);
  // The pulse that starts about 100 pulses in: high in one, low in the other.
  const auto level_at = [](const std::vector<Pulse>& pulses) {
    for (const Pulse& pulse : pulses) {
      if (pulse.start > 99.5 * 2168) return pulse.high;
    }
    ADD_FAILURE() << "no pulse";
    return false;
  };
  EXPECT_TRUE(level_at(normal));
  EXPECT_FALSE(level_at(inverted));
}

TEST(EdgeDetector, DigitalSilenceHasNoEdges) {
  const std::vector<Pulse> pulses = pulses_of(std::vector<float>(44100, 0.0f), 44100);
  EXPECT_TRUE(pulses.empty());
}

}  // namespace
}  // namespace zarvel
