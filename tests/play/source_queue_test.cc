/*
 * Drives SourceQueue with short sources of nonzero samples, so a gap, repeat or reordering shows
 * in the rendered buffer and 0 stands for silence. The first four tests append, steer and render
 * on one thread, which makes each buffer exactly predictable. The last two render on a second
 * thread, to check where sources are destroyed and whether order holds while the main thread keeps
 * changing the queue.
 */
#include "play/source_queue.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "play/sequence_waveform.h"
#include "waveform/empty_waveform.h"

namespace zarvel {
namespace {

using testing::sequence;

// The 99 fill makes a slot that the queue leaves unwritten differ from silence, which must be
// written as 0.
std::vector<float> render(SourceQueue& queue, std::size_t n) {
  std::vector<float> out(n, 99.0f);
  queue.render(out);
  return out;
}

TEST(SourceQueue, PlaysSourcesInOrderWithoutGapsAcrossBuffers) {
  SourceQueue queue;
  queue.append(sequence({1, 2, 3}));
  queue.append(sequence({4}));
  queue.append(sequence({}));
  queue.append(sequence({5, 6, 7, 8}));
  EXPECT_EQ(queue.queued(), 4u);

  EXPECT_EQ(render(queue, 3), (std::vector<float>{1, 2, 3}));
  // One buffer crosses three sources: 4 ends the second, the empty third adds nothing, and 5, 6
  // open the fourth, the only one still counted.
  EXPECT_EQ(render(queue, 3), (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(queue.queued(), 1u);
  EXPECT_EQ(render(queue, 4), (std::vector<float>{7, 8, 0, 0}));
  EXPECT_EQ(queue.queued(), 0u);
  EXPECT_EQ(render(queue, 2), (std::vector<float>{0, 0}));

  queue.append(sequence({9}));  // an emptied queue takes new sources
  EXPECT_EQ(render(queue, 2), (std::vector<float>{9, 0}));
}

TEST(SourceQueue, PauseGivesSilenceAndKeepsThePosition) {
  SourceQueue queue;
  queue.append(sequence({1, 2, 3, 4}));
  EXPECT_EQ(render(queue, 2), (std::vector<float>{1, 2}));
  queue.pause();
  EXPECT_TRUE(queue.paused());
  EXPECT_EQ(render(queue, 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(queue.queued(), 1u);
  queue.play();
  EXPECT_EQ(render(queue, 3), (std::vector<float>{3, 4, 0}));
}

TEST(SourceQueue, StopAndClearEndWhatIsQueued) {
  SourceQueue queue;
  queue.append(sequence({1, 2, 3}));
  queue.append(sequence({4, 5}));
  EXPECT_EQ(render(queue, 1), (std::vector<float>{1}));
  // stop() drops the half-played source with the waiting one and leaves the queue unpaused, so 6
  // plays without a call to play().
  queue.stop();
  EXPECT_EQ(queue.queued(), 0u);
  EXPECT_FALSE(queue.paused());
  EXPECT_EQ(render(queue, 2), (std::vector<float>{0, 0}));
  queue.append(sequence({6}));  // a new queue, untouched by the stop
  EXPECT_EQ(render(queue, 2), (std::vector<float>{6, 0}));

  queue.append(sequence({7, 8}));
  // Unlike stop(), clear() leaves the queue paused: 9 is held back, not consumed, until play().
  queue.clear();
  EXPECT_EQ(queue.queued(), 0u);
  EXPECT_TRUE(queue.paused());
  queue.append(sequence({9}));
  EXPECT_EQ(render(queue, 1), (std::vector<float>{0}));
  queue.play();
  EXPECT_EQ(render(queue, 2), (std::vector<float>{9, 0}));
}

TEST(SourceQueue, SeekMovesTheSourceBeingPlayed) {
  SourceQueue queue;
  EXPECT_FALSE(queue.seek_to(Duration::zero()).has_value());  // nothing to seek

  std::vector<float> ramp(100);
  // Index i holds i + 1, so index 50 reads as 51 and no sample looks like silence.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i + 1);
  queue.append(sequence(ramp));
  queue.append(sequence({500}));
  EXPECT_EQ(render(queue, 2), (std::vector<float>{1, 2}));
  // 50 samples at 44100 per second.
  EXPECT_TRUE(queue.seek_to(duration_from_seconds(50.0 / 44100)).has_value());
  EXPECT_EQ(render(queue, 2), (std::vector<float>{51, 52}));
  EXPECT_TRUE(queue.seek_to(Duration::zero()).has_value());
  EXPECT_EQ(render(queue, 1), (std::vector<float>{1}));

  queue.stop();
  queue.append(std::make_unique<EmptyWaveform>(make_config()));
  EXPECT_FALSE(queue.seek_to(Duration::zero()).has_value());  // the source's own refusal
}

// Played-out sources are handed back, not destroyed on the audio thread.
TEST(SourceQueue, FreesSourcesOnTheMainThread) {
  SourceQueue queue;
  std::atomic<int> destroyed{0};
  std::atomic<bool> destroyed_elsewhere{false};
  const std::thread::id main_thread = std::this_thread::get_id();
  // The callback refers to locals declared after queue, which go out of scope before it does, so
  // the queue must be emptied before the test ends.
  const auto on_destroy = [&] {
    ++destroyed;
    if (std::this_thread::get_id() != main_thread) destroyed_elsewhere = true;
  };
  queue.append(sequence({1}, on_destroy));
  queue.append(sequence({2}, on_destroy));
  queue.append(sequence({3, 3}, on_destroy));

  // Three samples use up sources 1 and 2 and half of the third, which therefore stays queued.
  std::thread audio([&] { render(queue, 3); });
  audio.join();
  EXPECT_EQ(queue.queued(), 1u);
  EXPECT_EQ(destroyed, 0);  // the two played out are only retired

  // Appending from the main thread is what frees the two retired sources.
  queue.append(sequence({4}, on_destroy));
  EXPECT_EQ(destroyed, 2);
  // stop() destroys the half-played source and the unplayed one before it returns, bringing the
  // count to 4.
  queue.stop();
  EXPECT_EQ(destroyed, 4);
  EXPECT_FALSE(destroyed_elsewhere);
}

// The main thread appends and steers while an audio thread renders; run under a thread
// sanitizer this also shows the locking is sound.
TEST(SourceQueue, KeepsOrderWhileAnotherThreadRenders) {
  constexpr int kSources = 2000;
  SourceQueue queue;
  std::atomic<bool> done{false};
  // Only the audio thread touches this until join(), so it needs no lock.
  std::vector<float> heard;
  std::thread audio([&] {
    std::vector<float> buffer(64);
    while (!done) {
      queue.render(buffer);
      for (const float sample : buffer) {
        if (sample != 0) heard.push_back(sample);
      }
    }
  });
  for (int i = 1; i <= kSources; ++i) {
    // Two equal samples per source let a repeat after a seek merge with its neighbours, while the
    // next source still differs.
    queue.append(sequence({static_cast<float>(i), static_cast<float>(i)}));
    if (i % 100 == 0) {
      queue.pause();
      (void)queue.seek_to(Duration::zero());
      (void)queue.queued();
      queue.play();
    }
  }
  while (queue.queued() > 0) std::this_thread::yield();
  // The flag is read between buffers, so the last rendered samples reach heard before the thread
  // exits.
  done = true;
  audio.join();

  // A seek back to the start of a half-played source may repeat its first sample; every
  // source is still heard whole and in order.
  std::vector<float> distinct;
  // Collapses runs: 1, 1, 2, 2, 2, 3, 3 becomes 1, 2, 3.
  for (const float sample : heard) {
    if (distinct.empty() || distinct.back() != sample) distinct.push_back(sample);
  }
  ASSERT_EQ(distinct.size(), static_cast<std::size_t>(kSources));
  for (int i = 0; i < kSources; ++i) EXPECT_EQ(distinct[static_cast<std::size_t>(i)], i + 1);
  EXPECT_GE(heard.size(), 2u * kSources);
}

}  // namespace
}  // namespace zarvel
