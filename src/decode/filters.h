// The filters a recording passes before its edges are looked for: the DC offset removed, then
// a band-pass that keeps the band tape signals use and drops the hum below it and the hiss
// above it.
#ifndef ZARVEL_DECODE_FILTERS_H_
#define ZARVEL_DECODE_FILTERS_H_

#include <cstdint>

namespace zarvel {

// A first-order high-pass at a few hertz: takes out a constant or slowly wandering offset.
// Starts settled on the first sample, so an offset present from the start makes no step.
class DcBlocker {
 public:
  DcBlocker(double sample_rate, double corner_hz = 10.0);
  float operator()(float x);

 private:
  double pole_;
  double previous_in_ = 0;
  double previous_out_ = 0;
  bool started_ = false;
};

// A second-order Butterworth section (Q = 1/√2), low-pass or high-pass.
class Biquad {
 public:
  enum class Kind { LowPass, HighPass };
  Biquad(Kind kind, double sample_rate, double corner_hz);
  float operator()(float x);

 private:
  double b0_, b1_, b2_, a1_, a2_;
  double z1_ = 0, z2_ = 0;
};

// DC removal, then a high-pass at 50 Hz and a fourth-order low-pass at 4.5 kHz (lower when
// the rate needs it): pulses of tape loaders last from about 150 µs to 1 ms, so their
// fundamentals lie between 500 Hz and 3.5 kHz. The high-pass stays low because every
// high-pass lets the level sag through a long pulse.
class BandPass {
 public:
  explicit BandPass(std::uint32_t sample_rate);
  float operator()(float x) { return low2_(low1_(high_(dc_(x)))); }

  static constexpr double kHighPassHz = 50.0;
  static constexpr double kLowPassHz = 4500.0;

 private:
  DcBlocker dc_;
  Biquad high_;
  Biquad low1_;
  Biquad low2_;
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_FILTERS_H_
