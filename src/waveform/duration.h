// Playing times: whole nanoseconds, with saturating arithmetic so that absurd tapes
// (huge counts of huge pulses) give a very long time instead of a wrapped one.
#ifndef ZARVEL_WAVEFORM_DURATION_H_
#define ZARVEL_WAVEFORM_DURATION_H_

#include <chrono>
#include <cstdint>

namespace zarvel {

using Duration = std::chrono::nanoseconds;

inline constexpr Duration kMaxDuration = Duration::max();

// a + b, saturating at kMaxDuration; both non-negative.
Duration saturating_add(Duration a, Duration b);
// d × n, saturating at kMaxDuration; d non-negative.
Duration saturating_mul(Duration d, std::uint64_t n);
// a − b, or zero when b is larger.
Duration minus_or_zero(Duration a, Duration b);
// Seconds (may be fractional) as a duration, rounded to the nearest nanosecond, saturating.
Duration duration_from_seconds(double seconds);
// The duration as seconds in a double.
double to_seconds(Duration d);

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_DURATION_H_
