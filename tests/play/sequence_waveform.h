// Test sources for the audio output: a waveform that plays a fixed list of samples.
#ifndef ZARVEL_TESTS_PLAY_SEQUENCE_WAVEFORM_H_
#define ZARVEL_TESTS_PLAY_SEQUENCE_WAVEFORM_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "waveform/waveform.h"

namespace zarvel::testing {

// Plays `samples` once; seeks by whole samples at the Config's rate. `on_destroy`, when
// set, is called from the destructor (tests use it to see which thread frees sources).
class SequenceWaveform final : public Waveform {
 public:
  SequenceWaveform(ConfigRef config, std::vector<float> samples,
                   std::function<void()> on_destroy = {})
      : Waveform(std::move(config)),
        samples_(std::make_shared<const std::vector<float>>(std::move(samples))),
        on_destroy_(std::move(on_destroy)) {}
  SequenceWaveform(const SequenceWaveform&) = default;
  ~SequenceWaveform() override {
    if (on_destroy_) on_destroy_();
  }

  std::optional<float> next() override {
    if (index_ >= samples_->size()) return std::nullopt;
    return (*samples_)[index_++];
  }
  std::optional<Duration> duration() const override {
    return duration_from_seconds(static_cast<double>(samples_->size()) / config()->sample_rate);
  }
  SeekResult seek_to(Duration position) override {
    index_ = static_cast<std::size_t>(to_seconds(position) * config()->sample_rate + 0.5);
    return {};
  }
  std::string text() const override { return "SequenceWaveform"; }
  WaveformPtr clone() const override { return std::make_unique<SequenceWaveform>(*this); }
  bool has_started() const override { return index_ > 0; }

 private:
  std::shared_ptr<const std::vector<float>> samples_;
  std::function<void()> on_destroy_;
  std::size_t index_ = 0;
};

inline WaveformPtr sequence(std::vector<float> samples, std::function<void()> on_destroy = {}) {
  return std::make_unique<SequenceWaveform>(make_config(), std::move(samples),
                                            std::move(on_destroy));
}

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_PLAY_SEQUENCE_WAVEFORM_H_
