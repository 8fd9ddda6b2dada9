#include "decode/edge_detector.h"

#include <algorithm>
#include <cmath>

namespace zarvel {
namespace {

// Time constants of the envelope: quick to rise on a louder signal, slow to fall, so that the
// quiet between two blocks does not pull the threshold down into the noise at once.
constexpr double kAttackSeconds = 0.0005;
constexpr double kReleaseSeconds = 0.4;

}  // namespace

EdgeDetector::EdgeDetector(std::uint32_t sample_rate, double hysteresis)
    : t_states_per_sample_(kClockHz / sample_rate),
      hysteresis_(hysteresis),
      attack_(1.0 - std::exp(-1.0 / (kAttackSeconds * sample_rate))),
      release_(std::exp(-1.0 / (kReleaseSeconds * sample_rate))) {}

std::optional<Pulse> EdgeDetector::push(float sample) {
  const double position = static_cast<double>(index_++);
  const double magnitude = std::fabs(sample);
  if (magnitude > envelope_) {
    envelope_ += (magnitude - envelope_) * attack_;
  } else {
    envelope_ *= release_;
  }
  // Crossings of zero between the previous sample and this one, placed by interpolation.
  if (previous_ <= 0 && sample > 0) {
    last_up_ = position - sample / (sample - previous_);
  } else if (previous_ >= 0 && sample < 0) {
    last_down_ = position - sample / (sample - previous_);
  }
  previous_ = sample;
  peak_ = std::max(peak_, static_cast<float>(magnitude));

  const double threshold = std::max(hysteresis_ * envelope_, kFloor);
  std::optional<double> edge;
  if (!high_ && sample > threshold) {
    edge = std::max(last_up_, edge_.value_or(0.0));
  } else if (high_ && sample < -threshold) {
    edge = std::max(last_down_, edge_.value_or(0.0));
  }
  if (!edge) return std::nullopt;
  std::optional<Pulse> ended;
  const double from = edge_.value_or(0.0);
  // Before the first edge there is only the start of the recording, at no known level.
  if (edge_ || *edge > 0) {
    ended = Pulse{.t_states = (*edge - from) * t_states_per_sample_,
                  .high = high_,
                  .peak = peak_,
                  .start = from * t_states_per_sample_};
  }
  high_ = !high_;
  edge_ = edge;
  peak_ = static_cast<float>(magnitude);
  return ended;
}

std::optional<Pulse> EdgeDetector::finish() {
  if (!edge_) return std::nullopt;  // silence throughout
  const double from = *edge_;
  const double end = static_cast<double>(index_);
  if (end <= from) return std::nullopt;
  return Pulse{.t_states = (end - from) * t_states_per_sample_,
               .high = high_,
               .peak = peak_,
               .start = from * t_states_per_sample_,
               .unterminated = true};
}

}  // namespace zarvel
