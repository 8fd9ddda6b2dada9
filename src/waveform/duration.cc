/*
 * Clamps playing times by testing the operands before computing, since signed overflow would be
 * undefined.
 */
#include "waveform/duration.h"

#include <cmath>

namespace zarvel {

Duration saturating_add(Duration a, Duration b) {
  if (a.count() > kMaxDuration.count() - b.count()) return kMaxDuration;
  return a + b;
}

Duration saturating_mul(Duration d, std::uint64_t n) {
  if (n == 0 || d.count() == 0) return Duration::zero();
  const auto limit = static_cast<std::uint64_t>(kMaxDuration.count());
  // Dividing the limit keeps the test itself from overflowing; the early return above keeps n from
  // being zero here.
  if (static_cast<std::uint64_t>(d.count()) > limit / n) return kMaxDuration;
  return Duration(static_cast<std::int64_t>(static_cast<std::uint64_t>(d.count()) * n));
}

Duration minus_or_zero(Duration a, Duration b) { return a > b ? a - b : Duration::zero(); }

Duration duration_from_seconds(double seconds) {
  const double nanos = std::round(seconds * 1e9);
  // Negated so that NaN gives zero, as negative values do.
  if (!(nanos > 0)) return Duration::zero();
  // Just under 2^63 (about 9.223e18), so the cast below stays in range.
  if (nanos >= 9.2e18) return kMaxDuration;
  return Duration(static_cast<std::int64_t>(nanos));
}

double to_seconds(Duration d) { return static_cast<double>(d.count()) / 1e9; }

}  // namespace zarvel
