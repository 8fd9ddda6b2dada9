// Takes out the pulses that noise makes: where noise crosses the trigger twice near an edge,
// a pulse far shorter than those on either side appears. It and its neighbours become one
// pulse, as the tape sounded.
#ifndef ZARVEL_DECODE_GLITCH_FILTER_H_
#define ZARVEL_DECODE_GLITCH_FILTER_H_

#include <deque>
#include <functional>

#include "decode/edge_detector.h"

namespace zarvel {

class GlitchFilter {
 public:
  explicit GlitchFilter(std::function<void(const Pulse&)> out) : out_(std::move(out)) {}

  void push(const Pulse& pulse);
  // Gives the pulses still held.
  void finish();

  // A glitch is shorter than this (T-states; the shortest loader pulses are about twice as
  // long) and than a third of each neighbour.
  static constexpr double kLongest = 350;

 private:
  std::function<void(const Pulse&)> out_;
  std::deque<Pulse> held_;
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_GLITCH_FILTER_H_
