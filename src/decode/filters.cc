/*
 * Filters a signal one sample at a time, with coefficients fixed at construction and state carried
 * between calls. Samples must therefore come in order, and each signal needs its own filter
 * objects.
 */
#include "decode/filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zarvel {

DcBlocker::DcBlocker(double sample_rate, double corner_hz)
    : pole_(std::exp(-2.0 * std::numbers::pi * corner_hz / sample_rate)) {}

float DcBlocker::operator()(float x) {
  if (!started_) {
    previous_in_ = x;
    started_ = true;
  }
  previous_out_ = x - previous_in_ + pole_ * previous_out_;
  previous_in_ = x;
  return static_cast<float>(previous_out_);
}

Biquad::Biquad(Kind kind, double sample_rate, double corner_hz) {
  // The bilinear-transform sections of the well-known audio filter cookbook.
  const double w0 = 2.0 * std::numbers::pi * corner_hz / sample_rate;
  const double alpha = std::sin(w0) / (2.0 * std::numbers::sqrt2 / 2.0);
  const double cosw = std::cos(w0);
  const double a0 = 1.0 + alpha;
  // The low-pass coefficients give a gain of 1 at 0 Hz; the high-pass ones sum to zero, so a
  // constant input dies away.
  if (kind == Kind::LowPass) {
    b0_ = (1.0 - cosw) / 2.0 / a0;
    b1_ = (1.0 - cosw) / a0;
  } else {
    b0_ = (1.0 + cosw) / 2.0 / a0;
    b1_ = -(1.0 + cosw) / a0;
  }
  b2_ = b0_;
  a1_ = -2.0 * cosw / a0;
  a2_ = (1.0 - alpha) / a0;
}

float Biquad::operator()(float x) {
  // Transposed direct form II: two state values, well behaved in floating point.
  const double y = b0_ * x + z1_;
  // Needs the old z2_, so it comes before z2_ is updated.
  z1_ = b1_ * x - a1_ * y + z2_;
  z2_ = b2_ * x - a2_ * y;
  return static_cast<float>(y);
}

// At 8000 Hz the low-pass corner drops to 3360 Hz, which stays below half the rate.
BandPass::BandPass(std::uint32_t sample_rate)
    : dc_(sample_rate),
      high_(Biquad::Kind::HighPass, sample_rate, kHighPassHz),
      low1_(Biquad::Kind::LowPass, sample_rate, std::min(kLowPassHz, 0.42 * sample_rate)),
      low2_(Biquad::Kind::LowPass, sample_rate, std::min(kLowPassHz, 0.42 * sample_rate)) {}

}  // namespace zarvel
