/*
 * Sources pass through two linked lists under one mutex: append puts a node on the playing list,
 * render fills the buffer from its head and moves finished nodes to the retired list, and append,
 * stop or seek_to later takes the retired nodes into a local list that frees them. The paused flag
 * is an atomic set outside the mutex and read once per render, so a change made while a buffer is
 * being filled takes effect at the next one.
 */
#include "play/source_queue.h"

#include <algorithm>

namespace zarvel {

void SourceQueue::List::push_back(std::unique_ptr<Node> node) {
  Node* const raw = node.get();
  if (tail) {
    tail->next = std::move(node);
  } else {
    head = std::move(node);
  }
  tail = raw;
}

std::unique_ptr<SourceQueue::Node> SourceQueue::List::pop_front() {
  std::unique_ptr<Node> node = std::move(head);
  if (!node) return node;
  head = std::move(node->next);
  // push_back and splice_back take a non-null tail to mean that the list has nodes, so it must not
  // outlive the last one.
  if (!head) tail = nullptr;
  return node;
}

void SourceQueue::List::splice_back(List& other) {
  if (!other.head) return;
  Node* const other_tail = other.tail;
  if (tail) {
    tail->next = std::move(other.head);
  } else {
    head = std::move(other.head);
  }
  tail = other_tail;
  other.tail = nullptr;
}

void SourceQueue::List::clear() {
  while (pop_front()) {
  }
}

SourceQueue::~SourceQueue() = default;

void SourceQueue::append(WaveformPtr source) {
  auto node = std::make_unique<Node>();
  node->source = std::move(source);
  List retired;  // freed on return, once the lock is released
  {
    const std::lock_guard lock(mutex_);
    playing_.push_back(std::move(node));
    queued_.store(queued_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    retired.splice_back(retired_);
  }
}

void SourceQueue::pause() { paused_.store(true, std::memory_order_relaxed); }

void SourceQueue::play() { paused_.store(false, std::memory_order_relaxed); }

void SourceQueue::stop() {
  List retired;  // freed on return, once the lock is released
  {
    const std::lock_guard lock(mutex_);
    retired.splice_back(retired_);
    retired.splice_back(playing_);
    queued_.store(0, std::memory_order_relaxed);
  }
}

void SourceQueue::clear() {
  pause();
  stop();
}

SeekResult SourceQueue::seek_to(Duration offset) {
  List retired;  // freed on return, once the lock is released
  SeekResult result = tl::unexpected(SeekNotSupported{});
  {
    const std::lock_guard lock(mutex_);
    if (playing_.head) result = playing_.head->source->seek_to(offset);
    retired.splice_back(retired_);
  }
  return result;
}

void SourceQueue::render(std::span<float> out) {
  std::size_t done = 0;
  {
    const std::lock_guard lock(mutex_);
    if (!paused_.load(std::memory_order_relaxed)) {
      // With 512 samples asked and 200 left in the head source, fill gives 200, the node is
      // retired and the next source is asked for the other 312.
      while (done < out.size() && playing_.head) {
        done += playing_.head->source->fill(out.subspan(done));
        if (done == out.size()) break;
        // A source gives fewer samples than asked only at its end.
        retired_.push_back(playing_.pop_front());
        queued_.store(queued_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
      }
    }
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), kSilence);
}

}  // namespace zarvel
