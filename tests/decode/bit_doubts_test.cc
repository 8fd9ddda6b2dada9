#include "decode/bit_doubts.h"

#include <vector>

#include <gtest/gtest.h>

namespace zarvel {
namespace {

// The ROM's bits: 855 T-states a pulse for a zero, 1710 for a one.
constexpr double kZero = 1710, kOne = 3420;

// A lead-in pulse ahead of the data, so that the data's offset in the store is exercised.
PulseStore stored(const std::vector<double>& data) {
  PulseStore store;
  store.push_back(Pulse{.t_states = 2168});
  for (const double t : data) store.push_back(Pulse{.t_states = t});
  return store;
}

TEST(BitDoubts, TheOtherReadingOfTheMostDoubtfulPairComesFirst) {
  const struct {
    const char* name;
    std::vector<double> pulses;  // the doubtful pair is the second
    std::vector<bool> fixed;     // the bits with its other reading
  } cases[] = {
      {"a pair near the middle is the other bit", {855, 855, 1300, 1250, 1710, 1710}, {0, 1, 1}},
      {"two zeros whose inner edges were hid", {1710, 1710, 2565, 855, 855, 855}, {1, 0, 0, 0}},
      {"a zero then a one, the long pulse last", {855, 855, 855, 4275, 1710, 1710}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    std::vector<bool> read;
    for (std::size_t i = 0; i + 1 < c.pulses.size(); i += 2) {
      read.push_back(c.pulses[i] + c.pulses[i + 1] >= (kZero + kOne) / 2);
    }
    const std::vector<BitDoubt> doubts = bit_doubts(stored(c.pulses), 1, kZero, kOne, read, 4);
    ASSERT_FALSE(doubts.empty()) << c.name;
    EXPECT_EQ(doubts[0].bit, 1u) << c.name;
    EXPECT_EQ(apply_doubts(read, std::span(doubts).first(1)), c.fixed) << c.name;
  }
}

TEST(BitDoubts, CleanPairsRaiseNoDoubtAndTheCountIsBounded) {
  std::vector<double> pulses;
  std::vector<bool> read;
  for (int i = 0; i < 100; ++i) {
    const bool one = i % 3 == 0;
    pulses.insert(pulses.end(), 2, one ? 1710.0 : 855.0);
    read.push_back(one);
  }
  EXPECT_TRUE(bit_doubts(stored(pulses), 1, kZero, kOne, read, 8).empty());
  for (std::size_t i = 0; i < pulses.size(); i += 2) pulses[i] = pulses[i + 1] = 1280;
  EXPECT_EQ(bit_doubts(stored(pulses), 1, kZero, kOne, read, 8).size(), 8u);
}

}  // namespace
}  // namespace zarvel
