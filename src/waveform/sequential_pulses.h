// Pulses that can only be worked out in order (the symbols of a stream, a run-length
// recording), given the random access that PulseTrain asks for. The train asks for the pulse
// it is on and then the next one, so a cursor kept from the last answer serves almost every
// call; asking for an earlier pulse decodes again from the first.
#ifndef ZARVEL_WAVEFORM_SEQUENTIAL_PULSES_H_
#define ZARVEL_WAVEFORM_SEQUENTIAL_PULSES_H_

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "waveform/pulse_train.h"
#include "waveform/waveform.h"

namespace zarvel {

// `Decoder` is a value (copies decode on independently) with
//   void restart();     // back before the first pulse
//   PulseShape next();  // the next pulse; called at most `count` times after a restart
template <typename Decoder>
class SequentialPulses {
 public:
  SequentialPulses(Decoder decoder, std::uint64_t count)
      : decoder_(std::move(decoder)), count_(count) {}

  std::uint64_t count() const { return count_; }

  // Requires index < count(). The cursor is not part of the value the train sees, so this
  // stays const for it; one thread at a time, as for every waveform.
  PulseShape pulse(std::uint64_t index) const {
    if (has_last_ && index + 1 == next_) return last_;
    if (index < next_) rewind();
    while (next_ <= index) {
      start_ += last_.samples;
      last_ = decoder_.next();
      ++next_;
    }
    has_last_ = true;
    return last_;
  }

  // Puts the cursor before pulse `index`, which starts at sample `start`, for a decoder that
  // was just placed there itself (a seek that skips whole symbols).
  void place(std::uint64_t index, std::uint64_t start) {
    next_ = index;
    start_ = start;
    last_ = {};
    has_last_ = false;
  }

  // The sample that pulse `index` starts at, known when it is the pulse last given.
  std::optional<std::uint64_t> start_of(std::uint64_t index) const {
    if (!has_last_ || index + 1 != next_) return std::nullopt;
    return start_;
  }

  // The decoder, standing just after the pulse last given.
  const Decoder& decoder() const { return decoder_; }
  Decoder& decoder() { return decoder_; }

 private:
  void rewind() const {
    decoder_.restart();
    next_ = 0;
    start_ = 0;
    last_ = {};
    has_last_ = false;
  }

  mutable Decoder decoder_;
  std::uint64_t count_;
  mutable std::uint64_t next_ = 0;   // the pulse the decoder gives next
  mutable std::uint64_t start_ = 0;  // the sample where pulse next_ - 1 starts
  mutable PulseShape last_;          // pulse next_ - 1
  mutable bool has_last_ = false;    // last_ was decoded, not placed
};

// Moves `train` to sample `target` of `total`: from the current pulse when the target is not
// behind it, else from the first; at the end when the target is not before the total.
template <typename Decoder>
void land_in_order(PulseTrain<SequentialPulses<Decoder>>& train, std::uint64_t target,
                   std::uint64_t total) {
  if (target >= total) {
    train.finish();
    return;
  }
  if (!train.at_end()) {
    const std::optional<std::uint64_t> start = train.pulses().start_of(train.index());
    if (start && *start <= target) {
      train.land(train.index(), *start, target);
      return;
    }
  }
  train.land(0, 0, target);
}

// Picture cells from pulse `index` of `ahead` (a copy, so the train's cursor stays): one per
// pulse, a second for a pulse at least twice `short_samples` long (as a ROM 1 bit draws).
template <typename Decoder>
std::size_t pulse_cells_in_order(SequentialPulses<Decoder> ahead, std::uint64_t index,
                                 std::uint64_t short_samples, std::span<PictureCell> out) {
  std::size_t n = 0;
  for (; index < ahead.count() && n < out.size(); ++index) {
    const PulseShape pulse = ahead.pulse(index);
    out[n++] = {pulse.level, true};
    if (pulse.samples >= 2 * short_samples && n < out.size()) out[n++] = {pulse.level, true};
  }
  return n;
}

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_SEQUENTIAL_PULSES_H_
