// Stepping through a train of pulses, shared by every pulse-based waveform kind. The kind
// describes its pulses; the train keeps the position and makes the samples.
#ifndef ZARVEL_WAVEFORM_PULSE_TRAIN_H_
#define ZARVEL_WAVEFORM_PULSE_TRAIN_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "waveform/sample_run.h"
#include "waveform/waveform.h"

namespace zarvel {

// One pulse as the train sees it: whole samples and the level they are played at.
struct PulseShape {
  std::uint32_t samples = 0;
  bool level = false;
};

// `Pulses` is a small value with
//   std::uint64_t count() const;                 // pulses in the train
//   PulseShape pulse(std::uint64_t index) const;  // requires index < count()
// Its sample counts are worked out once, when the waveform is built, since the Config
// never changes.
template <typename Pulses>
class PulseTrain {
 public:
  explicit PulseTrain(Pulses pulses) : pulses_(std::move(pulses)) { load(0); }

  // The next sample; nullopt past the last pulse. A pulse of 0 samples gives nothing but
  // still counts, so the pulses after it keep their levels.
  std::optional<float> next() {
    const std::uint64_t count = pulses_.count();
    while (index_ < count) {
      if (counter_ < samples_) {
        ++counter_;
        return level_sample(level_);
      }
      load(index_ + 1);
    }
    return std::nullopt;
  }

  // The samples `next` would give, a pulse's run at a time; leaves the same position.
  std::size_t fill(std::span<float> out) {
    // The position is worked on in locals: the stores into `out` would otherwise make the
    // compiler reload it from the object after each one.
    const Pulses& pulses = pulses_;
    const std::uint64_t count = pulses.count();
    std::uint64_t index = index_;
    std::uint32_t counter = counter_;
    PulseShape shape{samples_, level_};
    std::size_t n = 0;
    while (n < out.size() && index < count) {
      if (counter < shape.samples) {
        const std::size_t run = static_cast<std::size_t>(
            std::min<std::uint64_t>(shape.samples - counter, out.size() - n));
        fill_run(out.data() + n, run, level_sample(shape.level));
        counter += static_cast<std::uint32_t>(run);
        n += run;
        // A full buffer stays on the pulse, finished or not, as `next` would.
        if (n == out.size()) break;
      }
      ++index;
      counter = 0;
      if (index < count) shape = pulses.pulse(index);
    }
    index_ = index;
    counter_ = counter;
    samples_ = shape.samples;
    level_ = shape.level;
    return n;
  }

  // Puts the train on the pulse that holds sample `target` (counted from the train's start),
  // with the samples before the target in that pulse already given; at the end if the train
  // is shorter. The search goes forward from pulse `first`, which must start at sample
  // `before` <= target, so a kind that can place itself near the target saves the walk.
  void land(std::uint64_t first, std::uint64_t before, std::uint64_t target) {
    const std::uint64_t count = pulses_.count();
    std::uint64_t index = first;
    while (index < count) {
      const std::uint32_t samples = pulses_.pulse(index).samples;
      if (target - before < samples) break;
      before += samples;
      ++index;
    }
    load(index);
    if (index < count) counter_ = static_cast<std::uint32_t>(target - before);
  }

  // Moves to the end: every later `next` gives nullopt.
  void finish() { load(pulses_.count()); }

  const Pulses& pulses() const { return pulses_; }
  Pulses& pulses() { return pulses_; }
  std::uint64_t index() const { return index_; }
  std::uint32_t counter() const { return counter_; }
  bool at_end() const { return index_ >= pulses_.count(); }
  // Level of the current pulse; meaningless at the end.
  bool level() const { return level_; }
  bool has_started() const { return index_ != 0 || counter_ != 0; }

 private:
  void load(std::uint64_t index) {
    index_ = index;
    counter_ = 0;
    if (index < pulses_.count()) {
      const PulseShape shape = pulses_.pulse(index);
      samples_ = shape.samples;
      level_ = shape.level;
    }
  }

  Pulses pulses_;
  std::uint64_t index_ = 0;
  std::uint32_t counter_ = 0;  // samples already given from the current pulse
  std::uint32_t samples_ = 0;  // of the current pulse
  bool level_ = false;         // of the current pulse
};

// The waveform of a pulse train: what every pulse-based kind hands to its train, written
// once. `Kind` derives from it; `Pulses` is as for PulseTrain.
template <typename Kind, typename Pulses>
class PulseTrainWaveform : public Waveform {
 public:
  std::optional<float> next() final { return train_.next(); }
  std::size_t fill(std::span<float> out) final { return train_.fill(out); }
  std::unique_ptr<Waveform> clone() const final {
    return std::make_unique<Kind>(static_cast<const Kind&>(*this));
  }
  bool has_started() const final { return train_.has_started(); }

 protected:
  PulseTrainWaveform(ConfigRef config, Pulses pulses)
      : Waveform(std::move(config)), train_(std::move(pulses)) {}

  // Picture cells from the current pulse on: `draw(pulses, index, out)` writes the cells of
  // one pulse into the front of `out` and returns how many.
  template <typename Draw>
  std::size_t cells_from_position(std::span<PictureCell> out, Draw draw) const {
    std::size_t n = 0;
    const Pulses& pulses = train_.pulses();
    for (std::uint64_t index = train_.index(); index < pulses.count() && n < out.size(); ++index) {
      n += draw(pulses, index, out.subspan(n));
    }
    return n;
  }

  PulseTrain<Pulses> train_;
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_PULSE_TRAIN_H_
