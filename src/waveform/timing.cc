#include "waveform/timing.h"

#include <cmath>
#include <limits>

namespace zarvel {
namespace {

// The double nearest to 1/3500000 s, the length of one T-state.
constexpr double kTStateSeconds = 2.857142857142857e-07;

}  // namespace

std::uint32_t pulse_samples(const Config& config, std::uint16_t t_states) {
  // The percentage goes to double before adding 100, so no percentage can overflow.
  const double factor =
      (static_cast<double>(config.playback_duration_percent) + 100.0) * kTStateSeconds / 100.0;
  const double x = std::round(static_cast<double>(config.sample_rate) * (factor * t_states));
  if (!(x > 0.0)) return 0;
  if (x >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(x);
}

Duration pulse_duration(const Config& config, std::uint16_t t_states) {
  return samples_duration(config, pulse_samples(config, t_states));
}

Duration samples_duration(const Config& config, std::uint64_t samples) {
  if (config.sample_rate == 0) return Duration::zero();
  return duration_from_seconds(static_cast<double>(samples) /
                               static_cast<double>(config.sample_rate));
}

std::uint64_t sample_at(const Config& config, Duration position) {
  const std::int64_t nanos = position.count();
  if (nanos <= 0) return 0;
  // Whole seconds and the nanoseconds below them, added as doubles.
  const double seconds =
      static_cast<double>(nanos / 1'000'000'000) + static_cast<double>(nanos % 1'000'000'000) / 1e9;
  const double x = std::round(static_cast<double>(config.sample_rate) * seconds);
  if (!(x > 0.0)) return 0;
  if (x >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(x);
}

}  // namespace zarvel
