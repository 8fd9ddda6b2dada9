// Pulses that can only be worked out in order (the symbols of a stream, a run-length
// recording), given the random access that PulseTrain asks for. The train asks for the pulse
// it is on and then the next one, so pulses are decoded a batch at a time and kept until the
// train moves past them: nearly every call is a look-up, and the decoder runs in a tight loop
// rather than once a pulse. Asking for an earlier pulse decodes again from the first.
#ifndef ZARVEL_WAVEFORM_SEQUENTIAL_PULSES_H_
#define ZARVEL_WAVEFORM_SEQUENTIAL_PULSES_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "waveform/pulse_train.h"
#include "waveform/waveform.h"

namespace zarvel {

// `Decoder` is a value (copies decode on independently) with
//   void restart();  // back before the first pulse
//   // The next out.size() pulses, and their samples added up; asked for at most `count`
//   // pulses in all after a restart.
//   std::uint64_t decode(std::span<PulseShape> out);
template <typename Decoder>
class SequentialPulses {
 public:
  // Enough to make a batch's setup cost nothing per pulse, small enough to copy with the
  // waveform.
  static constexpr std::size_t kBatch = 256;

  SequentialPulses(Decoder decoder, std::uint64_t count)
      : decoder_(std::move(decoder)), count_(count) {}

  std::uint64_t count() const { return count_; }

  // Requires index < count(). The batch is not part of the value the train sees, so this
  // stays const for it; one thread at a time, as for every waveform.
  PulseShape pulse(std::uint64_t index) const {
    // An index before the batch wraps round to a large offset.
    const std::uint64_t offset = index - first_;
    if (offset < size_) [[likely]]
      return batch_[offset];
    return decode_to(index);
  }

  // Puts the batch before pulse `index`, which starts at sample `start`, for a decoder that
  // was just placed there itself (a seek that skips whole symbols).
  void place(std::uint64_t index, std::uint64_t start) { empty_batch_at(index, start); }

  // The sample that pulse `index` starts at, known when the pulse is in the batch at hand.
  std::optional<std::uint64_t> start_of(std::uint64_t index) const {
    const std::uint64_t offset = index - first_;
    if (offset >= size_) return std::nullopt;
    std::uint64_t start = start_;
    for (std::size_t i = 0; i < offset; ++i) start += batch_[i].samples;
    return start;
  }

  // The first pulse of the batch at hand; the decoder stands just after the batch's last.
  std::uint64_t batch_first() const { return first_; }
  const Decoder& decoder() const { return decoder_; }
  Decoder& decoder() { return decoder_; }

 private:
  PulseShape decode_to(std::uint64_t index) const {
    if (index < first_) {
      decoder_.restart();
      empty_batch_at(0, 0);
    }
    for (;;) {
      start_ = end_;
      first_ += size_;
      size_ = static_cast<std::size_t>(std::min<std::uint64_t>(kBatch, count_ - first_));
      // Past the last pulse: nothing to give (callers keep to index < count()).
      if (size_ == 0) return {};
      end_ = start_ + decoder_.decode(std::span(batch_.data(), size_));
      if (index - first_ < size_) return batch_[index - first_];
    }
  }
  void empty_batch_at(std::uint64_t index, std::uint64_t start) const {
    first_ = index;
    start_ = start;
    end_ = start;
    size_ = 0;
  }

  mutable Decoder decoder_;
  std::uint64_t count_;
  mutable std::uint64_t first_ = 0;  // the batch's first pulse
  mutable std::uint64_t start_ = 0;  // the sample where pulse first_ starts
  mutable std::uint64_t end_ = 0;    // and where the batch ends, as the decoder added it up
  mutable std::size_t size_ = 0;     // pulses in the batch
  mutable std::array<PulseShape, kBatch> batch_{};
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
