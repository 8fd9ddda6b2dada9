#include "decode/pulse_store.h"

#include <gtest/gtest.h>

namespace zarvel {
namespace {

// A gap between blocks holds quiet stretches far longer than a pulse's two bytes, and is
// dropped from its front in parts: lengths, starts and the recording's last pulse must hold.
TEST(PulseStore, LongPulsesAndStartsHoldThroughErasingTheFront) {
  PulseStore store;
  const double lengths[] = {855, 3'500'000, 1710, 65535, 100'000, 667};
  double start = 1000;
  for (const double t : lengths) {
    store.push_back(Pulse{.t_states = t, .high = true, .peak = 0.5f, .start = start});
    start += t;
  }
  store.push_back(Pulse{.t_states = 2000, .start = start, .unterminated = true});
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(store.t_states(i), lengths[i]) << i;
  EXPECT_FALSE(store.unterminated(5));
  EXPECT_TRUE(store.unterminated(6));

  store.erase_front(2);
  ASSERT_EQ(store.size(), 5u);
  EXPECT_EQ(store.t_states(1), 65535);
  EXPECT_EQ(store.t_states(2), 100'000);
  EXPECT_EQ(store.start(0), 1000 + 855 + 3'500'000);
  EXPECT_TRUE(store.unterminated(4));

  PulseStore copy;
  copy.append(store, 2);
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy.t_states(0), 100'000);
  EXPECT_EQ(copy.start(0), store.start(2));
  EXPECT_TRUE(copy.unterminated(2));
  EXPECT_FLOAT_EQ(copy.peak(0), 0.5f);
  EXPECT_TRUE(copy.high(0));
  EXPECT_FALSE(copy.high(2));
}

}  // namespace
// Lengths are kept in whole T-states; where a pulse starts must not drift from its edge by
// the rounding of all the pulses before it (a pilot of thousands of pulses, each a fraction
// of a T-state off, had moved the data's start by 14 samples).
TEST(PulseStore, StartsStayOnTheEdgesThroughThousandsOfRoundedLengths) {
  PulseStore store;
  double edge = 123.25;
  for (int i = 0; i < 20000; ++i) {
    const double length = i % 2 ? 2142.6 : 2222.4;  // samples of 27 and 28 at 44100 Hz
    store.push_back(Pulse{.t_states = length, .start = edge});
    edge += length;
  }
  for (const std::size_t i : {1u, 999u, 10000u, 19999u, 20000u}) {
    double exact = 123.25;
    for (std::size_t j = 0; j < i; ++j) exact += j % 2 ? 2142.6 : 2222.4;
    EXPECT_NEAR(store.start(i), exact, 0.5) << i;
  }
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(store.t_states(i), i % 2 ? 2142.6 : 2222.4, 1);
}

}  // namespace zarvel
