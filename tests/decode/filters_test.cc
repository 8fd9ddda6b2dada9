#include "decode/filters.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace zarvel {
namespace {

// The gain of `filter` for a sine of `hz`, measured after it has settled.
template <typename Filter>
double gain_at(Filter filter, double hz, std::uint32_t rate) {
  double peak = 0;
  for (std::uint32_t i = 0; i < rate; ++i) {
    const auto x = static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    const float y = filter(x);
    if (i > rate / 2) peak = std::max(peak, static_cast<double>(std::fabs(y)));
  }
  return peak;
}

TEST(DcBlocker, AnOffsetPresentFromTheStartMakesNoStepAndGoes) {
  DcBlocker dc(44100);
  float first = dc(0.25f);
  EXPECT_EQ(first, 0.0f);
  float last = 0;
  for (int i = 0; i < 44100; ++i) last = dc(0.25f + (i % 20 < 10 ? 0.5f : -0.5f));
  // A 2205 Hz square wave riding on the offset: the offset is gone, the wave stays.
  double sum = 0;
  for (int i = 0; i < 4410; ++i) sum += dc(0.25f + (i % 20 < 10 ? 0.5f : -0.5f));
  EXPECT_NEAR(sum / 4410, 0.0, 0.01);
  EXPECT_NEAR(std::fabs(last), 0.5, 0.05);
}

TEST(BandPass, KeepsTheTapeBandAndDropsHumAndHiss) {
  struct Case {
    std::uint32_t rate;
    double hz;
    double min_gain, max_gain;
  };
  const Case cases[] = {
      {44100, 20, 0.0, 0.2},      // hum
      {44100, 800, 0.95, 1.05},   // a ROM pilot tone
      {44100, 2000, 0.9, 1.05},   // a ROM zero bit
      {44100, 15000, 0.0, 0.15},  // hiss
      {8000, 1000, 0.9, 1.1},     // the band fits a coarse rate too
      {8000, 3900, 0.0, 0.6},
  };
  for (const Case& c : cases) {
    const double gain = gain_at(BandPass(c.rate), c.hz, c.rate);
    EXPECT_GE(gain, c.min_gain) << c.hz << " Hz at " << c.rate;
    EXPECT_LE(gain, c.max_gain) << c.hz << " Hz at " << c.rate;
  }
}

}  // namespace
}  // namespace zarvel
