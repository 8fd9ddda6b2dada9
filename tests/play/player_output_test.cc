// The tape player driving the real source queue: what the audio thread would render.
#include <vector>

#include <gtest/gtest.h>

#include "play/player.h"
#include "play/queue_sink.h"
#include "play/source_queue.h"
#include "waveform/pilot_waveform.h"

namespace zarvel {
namespace {

// A pure tone: `count` pulses of `t_states`, alternating from the start level.
class ToneBlock final : public Block {
 public:
  ToneBlock(std::uint16_t t_states, std::uint16_t count) : t_states_(t_states), count_(count) {}
  std::string text() const override { return "Tone"; }
  std::uint8_t id() const override { return 0x12; }
  std::vector<WaveformPtr> waveforms(const ConfigRef& config, bool start_level) const override {
    std::vector<WaveformPtr> list;
    list.push_back(std::make_unique<PilotWaveform>(config, t_states_, count_, start_level));
    return list;
  }
  bool end_level(const ConfigRef&, bool start_level) const override {
    return count_ % 2 == 0 ? start_level : !start_level;
  }
  BlockPtr clone() const override { return std::make_unique<ToneBlock>(*this); }

 private:
  std::uint16_t t_states_, count_;
};

// A block without sound: the base class gives one EmptyWaveform.
class SilentBlock final : public Block {
 public:
  std::string text() const override { return "Silent"; }
  std::uint8_t id() const override { return 0x30; }
  BlockPtr clone() const override { return std::make_unique<SilentBlock>(*this); }
};

// `count` pulses of `samples` each, alternating from `level`.
void add_pulses(std::vector<float>& out, std::size_t samples, int count, bool level) {
  for (int i = 0; i < count; ++i, level = !level)
    out.insert(out.end(), samples, level_sample(level));
}

std::vector<float> render(SourceQueue& queue, std::size_t n) {
  std::vector<float> out(n);
  queue.render(out);
  return out;
}

TEST(PlayerOnSourceQueue, RendersTheTapeAndRestartsItAtASoughtBlock) {
  std::vector<BlockPtr> blocks;
  blocks.push_back(std::make_unique<ToneBlock>(2168, 3));  // 27 samples a pulse
  blocks.push_back(std::make_unique<SilentBlock>());
  blocks.push_back(std::make_unique<ToneBlock>(667, 2));   // 8
  blocks.push_back(std::make_unique<ToneBlock>(1710, 2));  // 22
  const auto queue = std::make_shared<SourceQueue>();
  TapePlayer player(std::make_unique<QueueSink>(queue), make_config(), blocks);
  EXPECT_EQ(player.queued(), 5u);  // with the millisecond that ends the last pulse
  EXPECT_EQ(render(*queue, 10), std::vector<float>(10, kSilence));  // paused

  player.play();
  std::vector<float> expected;
  add_pulses(expected, 27, 3, true);
  add_pulses(expected, 8, 2, false);  // an odd count leaves the level low
  add_pulses(expected, 22, 2, false);
  expected.insert(expected.end(), 44, kLow);
  expected.resize(expected.size() + 20, kSilence);
  std::vector<float> heard = render(*queue, 50);
  for (const float sample : render(*queue, expected.size() - 50)) heard.push_back(sample);
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(player.queued(), 0u);

  player.seek_to_block(1);  // the silent block: lands on the next one with sound
  EXPECT_EQ(player.current_block(), 2u);
  EXPECT_EQ(render(*queue, 5), std::vector<float>(5, kSilence));  // a seek leaves it paused
  player.play();
  expected.clear();
  add_pulses(expected, 8, 2, false);
  add_pulses(expected, 22, 2, false);
  expected.insert(expected.end(), 44, kLow);
  EXPECT_EQ(render(*queue, expected.size()), expected);
}

}  // namespace
}  // namespace zarvel
