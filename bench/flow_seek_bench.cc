// What a seek costs in a long followed flow: a loop of 65535 rounds of 15 tones (some 10^6
// blocks heard, from 17 blocks in the file). A seek near the end against one near the start
// shows whether the cost grows with the place in the flow.
#include <cstddef>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "play/player.h"
#include "signal/tape_flow.h"
#include "tape/blocks/loop_end.h"
#include "tape/blocks/loop_start.h"
#include "tape/blocks/pure_tone.h"
#include "tape/blocks/record_block.h"

namespace zarvel {
namespace {

// Takes what is queued and says it is still playing.
class DiscardingSink final : public AudioSink {
 public:
  void append(WaveformPtr) override { ++queued_; }
  void pause() override {}
  void play() override {}
  void stop() override {}
  void clear() override { queued_ = 0; }
  SeekResult seek_to(Duration) override { return {}; }
  std::size_t queued() const override { return queued_; }

 private:
  std::size_t queued_ = 0;
};

std::vector<BlockPtr> long_loop() {
  std::vector<BlockPtr> blocks;
  blocks.push_back(std::make_unique<RecordBlock<LoopStart>>(LoopStart{65535}, 0x24));
  for (int i = 0; i < 15; ++i) {
    blocks.push_back(std::make_unique<RecordBlock<PureTone>>(PureTone{2168, 1}, 0x12));
  }
  blocks.push_back(std::make_unique<RecordBlock<LoopEnd>>(LoopEnd{}, 0x25));
  return blocks;
}

// Seeks to a block 3000 from the start or from the end, then to the one after it; each seek
// also queues the next thousand waveforms, as in play.
void seeks(benchmark::State& state, bool near_end) {
  const std::vector<BlockPtr> blocks = long_loop();
  auto flow = tape_flow(blocks, true);
  if (!flow) {
    state.SkipWithError("the flow is refused");
    return;
  }
  TapePlayer player(std::make_unique<DiscardingSink>(), make_config(), blocks,
                    PlayOrder{std::move(*flow), {}});
  const std::size_t target = near_end ? player.block_count() - 3000 : 3000;
  for (auto _ : state) {
    player.seek_to_block(target);
    player.seek_to_block(target + 1);
    benchmark::DoNotOptimize(player.position());
  }
}

void BM_FlowSeekNearTheStart(benchmark::State& state) { seeks(state, false); }
void BM_FlowSeekNearTheEnd(benchmark::State& state) { seeks(state, true); }
BENCHMARK(BM_FlowSeekNearTheStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlowSeekNearTheEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarvel
