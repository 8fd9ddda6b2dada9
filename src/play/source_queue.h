// The queue of waveforms behind the audio output: the main thread appends sources and
// sets the transport controls; the audio thread renders them, one after another, as mono
// samples. Every member is safe to call from either thread.
//
// The audio thread takes the mutex once per buffer and renders the whole buffer under it
// with the waveforms' bulk `fill`; the main thread holds it only to link or unlink list
// nodes, which never allocates or frees. A source that has played out is moved, not
// destroyed, onto a list of retired nodes that the main thread frees on its next call, so
// the audio thread never frees memory either.
#ifndef ZARVEL_PLAY_SOURCE_QUEUE_H_
#define ZARVEL_PLAY_SOURCE_QUEUE_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>

#include "waveform/duration.h"
#include "waveform/waveform.h"

namespace zarvel {

class SourceQueue {
 public:
  SourceQueue() = default;
  SourceQueue(const SourceQueue&) = delete;
  SourceQueue& operator=(const SourceQueue&) = delete;
  ~SourceQueue();

  // Plays `source` after every source appended before it, with no gap.
  void append(WaveformPtr source);
  // While paused, render gives silence and the sources keep their position.
  void pause();
  void play();
  bool paused() const { return paused_.load(std::memory_order_relaxed); }
  // Ends every source queued now; sources appended later play as usual.
  void stop();
  // Ends every source queued now and pauses.
  void clear();
  // Moves the source being played to `offset` inside itself; its own refusal, or
  // SeekNotSupported when nothing is queued.
  SeekResult seek_to(Duration offset);
  // Appended sources that have not yet played out.
  std::size_t queued() const { return queued_.load(std::memory_order_relaxed); }

  // Audio thread: writes out.size() samples, the queued sources in order, then silence.
  // Allocates and frees nothing.
  void render(std::span<float> out);

 private:
  struct Node {
    WaveformPtr source;
    std::unique_ptr<Node> next;
  };
  // A singly linked list whose nodes move between lists without allocation. It frees its
  // nodes one by one: destroying a long chain of unique_ptrs would recurse.
  struct List {
    std::unique_ptr<Node> head;
    Node* tail = nullptr;
    List() = default;
    List(List&& other) noexcept { splice_back(other); }
    List& operator=(List&&) = delete;
    ~List() { clear(); }
    void push_back(std::unique_ptr<Node> node);
    std::unique_ptr<Node> pop_front();
    void splice_back(List& other);  // moves all of `other` to the end
    void clear();
  };

  std::mutex mutex_;
  List playing_;  // guarded by mutex_
  List retired_;  // guarded by mutex_
  std::atomic<bool> paused_{false};
  std::atomic<std::size_t> queued_{0};  // changed under mutex_, read without it
};

}  // namespace zarvel

#endif  // ZARVEL_PLAY_SOURCE_QUEUE_H_
