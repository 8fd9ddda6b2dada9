// The blocks of a tape heard as one signal: every pulse is ended by an edge, whether the next
// block's first pulse or the opening of a pause command.
#include "signal/tape_signal.h"

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::TapeBuilder;

// The samples of each block of the tape, walked as one signal.
std::vector<std::vector<float>> block_samples(const TapeBuilder& tape) {
  const auto file = tape.write();
  const testing::ReadTape read = testing::read_tape(file.path());
  EXPECT_EQ(read.report, "");
  TapeSignal signal(make_config());
  std::vector<std::vector<float>> out;
  for (const BlockPtr& block : read.tape.blocks) {
    std::vector<float>& samples = out.emplace_back();
    for (const WaveformPtr& waveform : signal.next(*block)) {
      while (const auto sample = waveform->next()) samples.push_back(*sample);
    }
  }
  return out;
}

// The last sample heard before block `index`, or 0.0 if none.
float last_before(const std::vector<std::vector<float>>& blocks, std::size_t index) {
  for (std::size_t i = index; i-- > 0;) {
    if (!blocks[i].empty()) return blocks[i].back();
  }
  return 0.0f;
}

// A block that ends without a pause leaves the next block to start at the opposite level.
TEST(TapeSignal, NextBlockStartsWithAnEdge) {
  const Bytes one = {0xFF};
  struct Case {
    const char* name;
    TapeBuilder before;  // ends without a pause
  };
  const Case cases[] = {
      {"standard from high", TapeBuilder().standard(one, 0)},
      {"standard from low", TapeBuilder().set_signal_level(0).standard(one, 0)},
      {"two standard blocks", TapeBuilder().standard(one, 0).standard(Bytes{0x00, 0x01}, 0)},
      {"turbo, odd pilot", TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3223, 8, 0, one)},
      {"turbo, even pilot", TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3222, 8, 0, one)},
      {"pure tone, odd count", TapeBuilder().pure_tone(2168, 5)},
      {"pure tone, even count", TapeBuilder().pure_tone(2168, 4)},
      {"pulse sequence", TapeBuilder().pulse_sequence({667, 735, 855})},
      {"pure data", TapeBuilder().pure_data(855, 1710, 8, 0, Bytes{0x0F})},
      {"direct recording ending high", TapeBuilder().direct(79, 0, 8, Bytes{0x01})},
      {"direct recording ending low", TapeBuilder().direct(79, 0, 8, Bytes{0xFE})},
      {"standard, then blocks without sound",
       TapeBuilder().standard(one, 0).text_description("x").group_start("g").pause(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TapeBuilder tape = TapeBuilder().header();
    tape.raw(c.before.bytes()).standard(one, 1000);
    const auto blocks = block_samples(tape);
    ASSERT_FALSE(blocks.back().empty());
    const float last = last_before(blocks, blocks.size() - 1);
    ASSERT_NE(last, 0.0f);
    EXPECT_EQ(blocks.back().front(), -last);
  }
}

// A pause command right after a pulse that no pause has closed opens with a millisecond at the
// opposite level, then is silent; otherwise it is silent throughout. Its length stays the same.
TEST(TapeSignal, PauseCommandEndsAnOpenPulse) {
  const Bytes one = {0xFF};
  struct Case {
    const char* name;
    TapeBuilder before;
    bool edge;
  };
  const Case cases[] = {
      {"standard from high, no pause", TapeBuilder().standard(one, 0), true},
      {"standard from low, no pause", TapeBuilder().set_signal_level(0).standard(one, 0), true},
      {"turbo, no pause", TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3223, 8, 0, one), true},
      {"pure tone", TapeBuilder().pure_tone(2168, 5), true},
      {"pulse sequence", TapeBuilder().pulse_sequence({667, 735}), true},
      {"pure data, no pause", TapeBuilder().pure_data(855, 1710, 8, 0, one), true},
      {"direct recording, last sample high", TapeBuilder().direct(79, 0, 8, Bytes{0x01}), true},
      {"direct recording, last sample low", TapeBuilder().direct(79, 0, 8, Bytes{0xFE}), true},
      {"blocks without sound between",
       TapeBuilder().standard(one, 0).text_description("x").group_start("g").pause(0).group_end(),
       true},
      {"nothing heard yet", TapeBuilder().text_description("x"), false},
      {"standard with a pause", TapeBuilder().standard(one, 1000), false},
      {"turbo with a pause", TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3223, 8, 1, one),
       false},
      {"direct recording with a pause", TapeBuilder().direct(79, 1, 8, Bytes{0x01}), false},
      {"another pause command", TapeBuilder().standard(one, 0).pause(5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TapeBuilder tape = TapeBuilder().header();
    tape.raw(c.before.bytes()).pause(100);
    const auto blocks = block_samples(tape);
    const std::vector<float>& pause = blocks.back();
    ASSERT_EQ(pause.size(), 4410u);
    const float edge = c.edge ? -last_before(blocks, blocks.size() - 1) : 0.0f;
    ASSERT_NE(edge == 0.0f, c.edge);
    for (std::size_t i = 0; i < 44; ++i) ASSERT_EQ(pause[i], edge) << "sample " << i;
    for (std::size_t i = 44; i < pause.size(); ++i) ASSERT_EQ(pause[i], 0.0f) << "sample " << i;
  }
}

// The end of the tape closes a pulse that no pause has closed with a millisecond at the
// opposite level, as a pause command would; a tape that ends in a pause or in silence ends as
// it is. The edge comes after the last block's own samples and nowhere else.
TEST(TapeSignal, LastOpenPulseIsClosedAtTheEnd) {
  const Bytes one = {0xFF};
  struct Case {
    const char* name;
    TapeBuilder tape;
    bool edge;
  };
  const Case cases[] = {
      {"standard, no pause", TapeBuilder().standard(one, 0), true},
      {"standard from low, no pause", TapeBuilder().set_signal_level(0).standard(one, 0), true},
      {"turbo, no pause", TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3223, 8, 0, one), true},
      {"pure tone, odd count", TapeBuilder().pure_tone(2168, 5), true},
      {"pure tone, even count", TapeBuilder().pure_tone(2168, 4), true},
      {"pulse sequence", TapeBuilder().pulse_sequence({667, 735}), true},
      {"direct recording, last sample high", TapeBuilder().direct(79, 0, 8, Bytes{0x01}), true},
      {"direct recording, last sample low", TapeBuilder().direct(79, 0, 8, Bytes{0xFE}), true},
      {"blocks without sound after it",
       TapeBuilder().standard(one, 0).text_description("x").group_start("g").group_end(), true},
      {"standard with a pause", TapeBuilder().standard(one, 1000), false},
      {"turbo with a pause", TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3223, 8, 1, one),
       false},
      {"pause command last", TapeBuilder().standard(one, 0).pause(5), false},
      {"nothing heard", TapeBuilder().text_description("x"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TapeBuilder tape = TapeBuilder().header();
    tape.raw(c.tape.bytes());
    const auto file = tape.write();
    const testing::ReadTape read = testing::read_tape(file.path());
    ASSERT_EQ(read.report, "");
    const auto blocks = block_samples(tape);
    std::vector<std::vector<float>> heard;
    const TapeFlow order = TapeFlow::file_order(read.tape.blocks.size());
    ASSERT_TRUE(hear_each(make_config(), read.tape.blocks, order,
                          [&](std::size_t, const std::vector<WaveformPtr>& waveforms) {
                            std::vector<float>& samples = heard.emplace_back();
                            for (const WaveformPtr& waveform : waveforms) {
                              while (const auto sample = waveform->next()) {
                                samples.push_back(*sample);
                              }
                            }
                            return true;
                          }));
    ASSERT_EQ(heard.size(), blocks.size());
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_EQ(heard[i], blocks[i]);
    const std::vector<float>& own = blocks.back();
    const std::vector<float>& last = heard.back();
    ASSERT_EQ(last.size(), own.size() + (c.edge ? 44u : 0u));
    EXPECT_TRUE(std::equal(own.begin(), own.end(), last.begin()));
    if (c.edge) {
      const float before = last_before(blocks, blocks.size());
      ASSERT_NE(before, 0.0f);
      for (std::size_t i = own.size(); i < last.size(); ++i) {
        ASSERT_EQ(last[i], -before) << "sample " << i;
      }
    }
  }
}

// Over random tapes: wherever the last sound heard is a pulse that no pause has closed, the
// next sound, a pulse or the opening of a pause command, is at the opposite level.
TEST(TapeSignal, EveryOpenPulseEndsWithAnEdge) {
  std::mt19937 random(20261214);
  const auto below = [&](std::uint32_t n) { return static_cast<std::uint16_t>(random() % n); };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    TapeBuilder tape = TapeBuilder().header();
    // Per block: whether its sound ends on a pulse; nullopt for a block without sound.
    std::vector<std::optional<bool>> ends_on_pulse;
    std::vector<bool> recorded;  // a direct recording: its levels are the recording's own
    const std::uint16_t count = 2 + below(6);
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint16_t pause = below(3) == 0 ? 1 + below(20) : 0;
      const Bytes data(1 + below(3), static_cast<std::uint8_t>(below(256)));
      const std::uint16_t kind = below(8);
      switch (kind) {
        case 0:
          tape.standard(data, pause);
          break;
        case 1:
          tape.turbo(2168, 667, 735, 855, 1710, 1 + below(40), 8, pause, data);
          break;
        case 2:
          tape.pure_data(855, 1710, static_cast<std::uint8_t>(1 + below(8)), pause, data);
          break;
        case 3:
          tape.direct(79, pause, 8, data);
          break;
        case 4:
          tape.pure_tone(2168, 1 + below(9));
          break;
        case 5:
          tape.pulse_sequence({667, 735, 855});
          break;
        case 6:
          tape.pause(1 + below(20));
          break;
        default:
          tape.text_description("x");
          break;
      }
      if (kind <= 3) ends_on_pulse.push_back(pause == 0);
      if (kind == 4 || kind == 5) ends_on_pulse.push_back(true);
      if (kind == 6) ends_on_pulse.push_back(false);
      if (kind >= 7) ends_on_pulse.push_back(std::nullopt);
      recorded.push_back(kind == 3);
    }
    const auto blocks = block_samples(tape);
    ASSERT_EQ(blocks.size(), ends_on_pulse.size());
    bool open = false;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (!ends_on_pulse[i]) continue;
      ASSERT_FALSE(blocks[i].empty()) << "block " << i;
      if (open && !recorded[i]) {
        ASSERT_EQ(blocks[i].front(), -last_before(blocks, i)) << "block " << i;
      }
      open = *ends_on_pulse[i];
    }
  }
}

}  // namespace
}  // namespace zarvel
