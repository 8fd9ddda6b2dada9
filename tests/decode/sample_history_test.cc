#include "decode/sample_history.h"

#include <gtest/gtest.h>

namespace zarvel {
namespace {

// Each sample is a step a sample wide centred on its instant: the areas between fractions of a
// sample are those of the steps, and what the ring has dropped or not yet seen is not held.
TEST(SampleHistory, AreasBetweenFractionsOfASampleAndWhatIsHeld) {
  SampleHistory history(8000);
  for (int n = 0; n < 10; ++n) history.push(static_cast<float>(n));
  struct Case {
    double from, to, area;
  };
  const Case cases[] = {
      {-0.5, 0.5, 0},     // sample 0
      {0.5, 2.5, 1 + 2},  // samples 1 and 2 whole
      {1.0, 2.0, 0.5 * 1 + 0.5 * 2},
      {2.25, 2.75, 0.25 * 2 + 0.25 * 3},
      {3.0, 3.0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(history.holds(c.from, c.to));
    EXPECT_DOUBLE_EQ(history.area(c.from, c.to), c.area) << c.from << ".." << c.to;
  }
  EXPECT_TRUE(history.holds(0, 9.4));
  EXPECT_FALSE(history.holds(0, 9.5));  // reaches into sample 10, not yet pushed
  EXPECT_FALSE(history.holds(2, 1));
  EXPECT_FALSE(history.holds(-2, 1));

  // Half a second at least is kept, and no more than the ring holds.
  for (int n = 10; n < 100'000; ++n) history.push(1.0f);
  EXPECT_TRUE(history.holds(100'000 - 4000, 99'998));
  EXPECT_DOUBLE_EQ(history.area(99'000.5, 99'010.5), 10.0);
  EXPECT_FALSE(history.holds(100'000 - 70'000, 99'998));
  EXPECT_FALSE(history.holds(5, 6));

  // A rate no recording has (a header may say anything) keeps what memory allows, not half a
  // second of it.
  SampleHistory fast(2'000'000'000);
  for (std::uint64_t n = 0; n < 3 * SampleHistory::kMostKept; ++n) fast.push(1.0f);
  EXPECT_FALSE(fast.holds(SampleHistory::kMostKept, SampleHistory::kMostKept));
  EXPECT_TRUE(fast.holds(2.5 * SampleHistory::kMostKept, 2.5 * SampleHistory::kMostKept + 1));
}

}  // namespace
}  // namespace zarvel
