// The audio output's queue of sample sources, with transport controls. The player
// appends waveforms on its thread; the audio output consumes them on its own thread.
// Every operation is safe to call from the player's thread while the audio thread plays.
#ifndef ZARVEL_PLAY_AUDIO_SINK_H_
#define ZARVEL_PLAY_AUDIO_SINK_H_

#include <cstddef>

#include "waveform/duration.h"
#include "waveform/waveform.h"

namespace zarvel {

class AudioSink {
 public:
  virtual ~AudioSink() = default;

  // Plays `source` after every source appended before it, with no gap.
  virtual void append(WaveformPtr source) = 0;
  // While paused the output is silence and sources do not advance.
  virtual void pause() = 0;
  virtual void play() = 0;
  // Ends the sources queued now: nothing more of them is heard and they leave the count.
  virtual void stop() = 0;
  // Drops every queued source and leaves the sink paused.
  virtual void clear() = 0;
  // Asks the source being played to continue from `offset` inside itself.
  virtual SeekResult seek_to(Duration offset) = 0;
  // Appended sources that have not yet ended.
  virtual std::size_t queued() const = 0;

 protected:
  AudioSink() = default;
  AudioSink(const AudioSink&) = delete;
  AudioSink& operator=(const AudioSink&) = delete;
};

}  // namespace zarvel

#endif  // ZARVEL_PLAY_AUDIO_SINK_H_
