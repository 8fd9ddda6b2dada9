// The order in which a tape's blocks are heard, by default and following the tape's flow.
#include "signal/tape_flow.h"

#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::TapeBuilder;

TzxData read(const TapeBuilder& tape) {
  const auto file = tape.write();
  testing::ReadTape read = testing::read_tape(file.path());
  EXPECT_EQ(read.report, "");
  return std::move(read.tape);
}

// Block numbers as listings show them, counting from 1.
std::vector<std::size_t> numbers(const TapeFlow& flow) {
  std::vector<std::size_t> out;
  for (const std::size_t index : flow) out.push_back(index + 1);
  return out;
}

TEST(TapeFlow, FollowedFlowsPlayTheirBlocksInOrder) {
  struct Case {
    const char* name;
    TapeBuilder tape;
    std::vector<std::size_t> heard;
  };
  const Case cases[] = {
      {"a loop repeats its blocks",
       TapeBuilder()
           .header()
           .loop_start(3)
           .pure_tone(2168, 1)
           .pure_tone(667, 1)
           .loop_end()
           .pure_tone(855, 1),
       {1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 5}},
      {"a loop of no repetitions plays nothing",
       TapeBuilder().header().loop_start(0).pure_tone(2168, 1).loop_end().pure_tone(855, 1),
       {1, 4}},
      {"a loop of no repetitions without its end plays nothing after it",
       TapeBuilder().header().loop_start(0).pure_tone(2168, 1).pure_tone(855, 1),
       {1}},
      {"a call plays a loop",
       TapeBuilder()
           .header()
           .jump_to_block(5)
           .loop_start(2)
           .pure_tone(2168, 1)
           .loop_end()
           .return_from_sequence()
           .call_sequence({-4})
           .pure_tone(855, 1),
       {1, 6, 2, 3, 4, 3, 4, 5, 7}},
      {"a loop without its end plays once",
       TapeBuilder().header().loop_start(2).pure_tone(2168, 1),
       {1, 2}},
      {"a jump steps over blocks",
       TapeBuilder().header().jump_to_block(2).pure_tone(2168, 1).pure_tone(855, 1),
       {1, 3}},
      {"each call plays up to its return, then the blocks after the calls",
       TapeBuilder()
           .header()
           .jump_to_block(3)
           .pure_tone(2168, 1)
           .return_from_sequence()
           .call_sequence({-2, -2})
           .pure_tone(855, 1),
       {1, 4, 2, 3, 2, 3, 5}},
      // The last subroutine is passed over by a jump to the tape's end.
      {"a jump just past the last block ends the tape",
       TapeBuilder()
           .header()
           .call_sequence({2})
           .jump_to_block(3)
           .pure_tone(2168, 1)
           .return_from_sequence(),
       {1, 3, 4, 2}},
      {"a call sequence of no calls goes on",
       TapeBuilder().header().call_sequence({}).pure_tone(855, 1),
       {1, 2}},
      // The same backward jump is taken once on each round of the loop: not an endless flow.
      {"a backward jump in a loop",
       TapeBuilder()
           .header()
           .loop_start(2)
           .jump_to_block(2)
           .jump_to_block(2)
           .jump_to_block(-1)
           .loop_end(),
       {1, 2, 4, 3, 5, 2, 4, 3, 5}},
      {"a loop end and a return out of place are passed over",
       TapeBuilder().header().loop_end().return_from_sequence().pure_tone(855, 1),
       {1, 2, 3}},
      {"a select block is not acted on",
       TapeBuilder().header().select_block({{2, "Side B"}}).pure_tone(2168, 1).pure_tone(855, 1),
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TzxData tape = read(c.tape);
    const auto flow = tape_flow(tape.blocks, true);
    ASSERT_TRUE(flow) << flow.error();
    EXPECT_EQ(numbers(*flow), c.heard);
    EXPECT_EQ(flow->size(), c.heard.size());
  }
}

TEST(TapeFlow, FlowsThatCannotBeFollowedNameTheBlock) {
  struct Case {
    TapeBuilder tape;
    std::string message;
  };
  const Case cases[] = {
      {TapeBuilder().header().pure_tone(2168, 1).jump_to_block(0),
       "the tape's flow never ends: block 2 jumps to itself"},
      {TapeBuilder().header().pure_tone(2168, 1).jump_to_block(2).pure_tone(855, 1).jump_to_block(
           -2),
       "the tape's flow never ends: block 4 jumps back to block 2"},
      {TapeBuilder().header().loop_start(2).jump_to_block(2).loop_end().jump_to_block(-1),
       "the tape's flow never ends: block 4 jumps back to block 3"},
      // A loop of plain blocks, counted at once, inside an endless turn.
      {TapeBuilder().header().loop_start(65535).pure_tone(2168, 1).loop_end().jump_to_block(-3),
       "the tape's flow never ends: block 4 jumps back to block 1"},
      {TapeBuilder().header().jump_to_block(5).pure_tone(2168, 1),
       "the tape's flow points outside the tape: block 1 jumps to block 6, and the tape has 2 "
       "blocks"},
      {TapeBuilder().header().jump_to_block(3).pure_tone(2168, 1),
       "the tape's flow points outside the tape: block 1 jumps to block 4, and the tape has 2 "
       "blocks"},
      {TapeBuilder().header().call_sequence({2}).pure_tone(2168, 1),
       "the tape's flow points outside the tape: block 1 calls block 3, and the tape has 2 "
       "blocks"},
      {TapeBuilder().header().pure_tone(2168, 1).jump_to_block(-2),
       "the tape's flow points outside the tape: block 2 jumps to block 0, and the tape has 2 "
       "blocks"},
      {TapeBuilder().header().call_sequence({1}).pure_tone(2168, 1),
       "the tape's flow never ends: block 1 calls block 2, which never returns"},
      {TapeBuilder().header().call_sequence({1, 0}).return_from_sequence(),
       "the tape's flow never ends: block 1 calls itself"},
      {TapeBuilder().header().call_sequence({1, -3}).return_from_sequence(),
       "the tape's flow points outside the tape: block 1 calls block -2, and the tape has 2 "
       "blocks"},
      {TapeBuilder().header().call_sequence({1}).call_sequence({1}).return_from_sequence(),
       "the tape's flow cannot be followed: block 2 calls from inside the sequence that block 1 "
       "calls"},
      {TapeBuilder().header().loop_start(2).loop_start(2).loop_end(),
       "the tape's flow cannot be followed: block 2 starts a loop inside the loop of block 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const TzxData tape = read(c.tape);
    const auto flow = tape_flow(tape.blocks, true);
    ASSERT_FALSE(flow);
    EXPECT_EQ(flow.error(), c.message);
    // Not followed, the same blocks play once each, in file order.
    const auto file_order = tape_flow(tape.blocks, false);
    ASSERT_TRUE(file_order);
    std::vector<std::size_t> every(tape.blocks.size());
    std::iota(every.begin(), every.end(), std::size_t{1});
    EXPECT_EQ(numbers(*file_order), every);
  }
}

// A loop at its longest around more blocks than the cap allows for: refused, not rendered.
TEST(TapeFlow, AFlowLongerThanTheCapIsRefused) {
  TapeBuilder builder;
  builder.header().loop_start(65535);
  for (int i = 0; i < 16; ++i) builder.pure_tone(2168, 1);
  const TzxData tape = read(builder.loop_end());
  const auto flow = tape_flow(tape.blocks, true);
  ASSERT_FALSE(flow);
  EXPECT_EQ(flow.error(), "the tape's flow is too long: it plays more than 1048576 blocks");
}

// A flow that would take the same backward jump in the same state again before the cap is
// told as endless, one that would take it again only after the cap as too long, even when it
// took the jump the first time before. Tones lead into a loop of 65535 rounds of 15 tones and
// its end (1048561 blocks), and the jump after it goes back to the loop's end.
TEST(TapeFlow, AnEndlessTurnIsToldOnlyBeforeTheCap) {
  struct Case {
    int leading_tones;
    std::string message;
  };
  const Case cases[] = {
      {0, "the tape's flow never ends: block 18 jumps back to block 17"},
      {12, "the tape's flow never ends: block 30 jumps back to block 29"},     // again at 1048575
      {13, "the tape's flow is too long: it plays more than 1048576 blocks"},  // again at 1048576
      {14, "the tape's flow is too long: it plays more than 1048576 blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leading_tones);
    TapeBuilder builder;
    builder.header();
    for (int i = 0; i < c.leading_tones; ++i) builder.pure_tone(855, 1);
    builder.loop_start(65535);
    for (int i = 0; i < 15; ++i) builder.pure_tone(2168, 1);
    const TzxData tape = read(builder.loop_end().jump_to_block(-1));
    const auto flow = tape_flow(tape.blocks, true);
    ASSERT_FALSE(flow);
    EXPECT_EQ(flow.error(), c.message);
  }
}

// The passes of a loop still to come after one is heard are counted at once, not walked,
// when they cannot differ from it; the count must be what walking the flow gives, exactly up
// to the cap. A pass of plain blocks, and one with a jump over a block.
TEST(TapeFlow, ALoopUpToTheCapPlaysAndOneBlockMoreIsRefused) {
  // The loop start, 65535 passes of 15 blocks heard and the loop end, then 15 blocks: 2^20.
  for (const bool jumps : {false, true}) {
    for (const int after : {15, 16}) {
      SCOPED_TRACE(::testing::Message() << (jumps ? "a jump" : "plain") << ", " << after);
      TapeBuilder builder;
      builder.header().loop_start(65535);
      if (jumps) {
        for (int i = 0; i < 14; ++i) builder.pure_tone(2168, 1);
        builder.jump_to_block(2).pure_tone(667, 1);  // the tone is never heard
      } else {
        for (int i = 0; i < 15; ++i) builder.pure_tone(2168, 1);
      }
      builder.loop_end();
      for (int i = 0; i < after; ++i) builder.pure_tone(855, 1);
      const TzxData tape = read(builder);
      const auto flow = tape_flow(tape.blocks, true);
      if (after == 16) {
        ASSERT_FALSE(flow);
        EXPECT_EQ(flow.error(), "the tape's flow is too long: it plays more than 1048576 blocks");
        continue;
      }
      ASSERT_TRUE(flow) << flow.error();
      ASSERT_EQ(flow->size(), kMaxFlowBlocks);
      std::vector<std::size_t> order;
      for (const std::size_t index : *flow) order.push_back(index);
      ASSERT_EQ(order.size(), kMaxFlowBlocks);
      // The last pass of the loop, then the blocks after it.
      const std::size_t loop_end = jumps ? 17 : 16;
      EXPECT_EQ(order[kMaxFlowBlocks - 31], 1u);
      EXPECT_EQ(order[kMaxFlowBlocks - 16], loop_end);
      EXPECT_EQ(order[kMaxFlowBlocks - 15], loop_end + 1);
      EXPECT_EQ(order.back(), loop_end + 15);
    }
  }
}

TEST(TapeFlow, StopBlocks) {
  const TzxData tape =
      read(TapeBuilder().header().pause(0).pause(1).stop_tape_if_48k().pure_tone(2168, 1));
  ASSERT_EQ(tape.blocks.size(), 4u);
  EXPECT_EQ(tape_stop(*tape.blocks[0]), TapeStop::Always);
  EXPECT_EQ(tape_stop(*tape.blocks[1]), TapeStop::None);
  EXPECT_EQ(tape_stop(*tape.blocks[2]), TapeStop::On48K);
  EXPECT_EQ(tape_stop(*tape.blocks[3]), TapeStop::None);
  const TzxData menus = read(TapeBuilder().header().select_block({{1, "one"}}).select_block({}));
  EXPECT_EQ(tape_stop(*menus.blocks[0]), TapeStop::Select);
  EXPECT_EQ(tape_stop(*menus.blocks[1]), TapeStop::None);  // nothing to choose
}

// From a chosen block the flow goes on as it would have from there: a loop after it repeats,
// a jump before it is never seen.
TEST(TapeFlow, StartsAtAChosenBlock) {
  const TzxData tape = read(TapeBuilder()
                                .header()
                                .select_block({{1, "one"}, {3, "two"}})
                                .pure_tone(2168, 1)
                                .jump_to_block(4)
                                .loop_start(2)
                                .pure_tone(2168, 2)
                                .loop_end()
                                .pure_tone(2168, 3));
  const auto walk = [&](std::size_t start) {
    auto flow = tape_flow(tape.blocks, true, start);
    EXPECT_TRUE(flow) << flow.error();
    std::vector<std::size_t> order;
    if (flow) {
      for (const std::size_t index : *flow) order.push_back(index);
      EXPECT_EQ(order.size(), flow->size());
    }
    return order;
  };
  EXPECT_EQ(walk(0), (std::vector<std::size_t>{0, 1, 2, 6}));
  EXPECT_EQ(walk(3), (std::vector<std::size_t>{3, 4, 5, 4, 5, 6}));
  EXPECT_EQ(walk(6), (std::vector<std::size_t>{6}));
}

}  // namespace
}  // namespace zarvel
