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
}  // namespace zarvel
