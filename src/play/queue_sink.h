// The AudioSink that the tape player drives: a handle on the audio output's SourceQueue.
// The queue lives as long as any holder (the output's callback holds one too), so the
// sink may go before or after the output; when it goes, its queued sources end.
#ifndef ZARVEL_PLAY_QUEUE_SINK_H_
#define ZARVEL_PLAY_QUEUE_SINK_H_

#include <memory>

#include "play/audio_sink.h"
#include "play/source_queue.h"

namespace zarvel {

class QueueSink final : public AudioSink {
 public:
  explicit QueueSink(std::shared_ptr<SourceQueue> queue) : queue_(std::move(queue)) {}
  ~QueueSink() override { queue_->stop(); }

  void append(WaveformPtr source) override { queue_->append(std::move(source)); }
  void pause() override { queue_->pause(); }
  void play() override { queue_->play(); }
  void stop() override { queue_->stop(); }
  void clear() override { queue_->clear(); }
  SeekResult seek_to(Duration offset) override { return queue_->seek_to(offset); }
  std::size_t queued() const override { return queue_->queued(); }

 private:
  std::shared_ptr<SourceQueue> queue_;
};

}  // namespace zarvel

#endif  // ZARVEL_PLAY_QUEUE_SINK_H_
