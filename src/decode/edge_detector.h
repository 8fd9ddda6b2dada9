// Finds the edges of a filtered tape signal and gives the pulses between them, in T-states of
// the 3.5 MHz clock. The trigger has hysteresis around zero, a fraction of an envelope that
// follows the signal's own amplitude, so a quiet or slowly changing recording decodes as a loud
// one does; the band-pass before it has taken any offset out. An edge is placed where the
// signal crossed zero, between samples, not where the trigger fired. (A midline between the
// last peaks, tried in its place, loses the short sync pulse after a band-limited pilot.)
#ifndef ZARVEL_DECODE_EDGE_DETECTOR_H_
#define ZARVEL_DECODE_EDGE_DETECTOR_H_

#include <cstdint>
#include <optional>

namespace zarvel {

inline constexpr double kClockHz = 3'500'000.0;

struct Pulse {
  double t_states = 0;
  bool high = false;  // the level held during the pulse
  float peak = 0;     // the largest |sample| within it
  double start = 0;   // where it starts, in T-states from the recording's start
  // The last pulse of the recording, ended by the recording's end rather than by an edge.
  bool unterminated = false;
};

class EdgeDetector {
 public:
  // `hysteresis`: the trigger's threshold as a share of the envelope (see kHysteresis).
  explicit EdgeDetector(std::uint32_t sample_rate, double hysteresis = kHysteresis);

  // Takes the next filtered sample; gives the pulse that an edge found here ends.
  std::optional<Pulse> push(float sample);
  // The pulse still running at the recording's end, if any edge was seen.
  std::optional<Pulse> finish();

  // The amplitude the trigger follows, and its threshold: a fraction of it. A larger one
  // misses short pulses that a band limit has flattened; a smaller one lets noise through.
  // The CPC's fast loaders sound their zero bits near the band's top, flattened to a third of
  // the ones, and need the smaller one; the Spectrum's slower bits decode best in noise with
  // the larger.
  float envelope() const { return static_cast<float>(envelope_); }
  static constexpr double kHysteresis = 0.15;
  static constexpr double kLowHysteresis = 0.10;
  // Signals below this (about -90 dBFS) are silence, whatever the envelope.
  static constexpr double kFloor = 3e-5;

 private:
  double t_states_per_sample_;
  double hysteresis_;
  double attack_;
  double release_;
  double envelope_ = 0;
  std::uint64_t index_ = 0;  // of the sample being pushed
  float previous_ = 0;
  double last_up_ = 0;          // the latest crossing of zero upwards, in samples
  double last_down_ = 0;        // ... and downwards
  std::optional<double> edge_;  // the position of the last edge, in samples
  bool high_ = false;
  float peak_ = 0;
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_EDGE_DETECTOR_H_
