// The bits of a block most likely misread, and how each would read otherwise, so that a block
// whose checksum fails can be tried with one or two of them changed: a pair near the middle
// of the two bit lengths may be the other bit; a pair with one pulse far longer than the other
// may be two bits whose inner edges noise hid (the long pulse holding three halves).
#ifndef ZARVEL_DECODE_BIT_DOUBTS_H_
#define ZARVEL_DECODE_BIT_DOUBTS_H_

#include <cstddef>
#include <span>
#include <vector>

#include "decode/pulse_store.h"

namespace zarvel {

struct BitDoubt {
  std::size_t bit = 0;  // the pair read as this bit
  bool split = false;   // it is two bits, `first` and `second`; else it is the other bit
  bool first = false, second = false;
  double doubt = 0;  // how far the other reading is from fitting; the smallest come first
};

// The data pulses are those of `pulses` from `first` on, two to a bit (read in place: a long
// block's lengths are not copied); `zero` and `one` a whole bit's length of each kind
// (zero < one); `read` the bits as first read. At most `most` doubts.
std::vector<BitDoubt> bit_doubts(const PulseStore& pulses, std::size_t first, double zero,
                                 double one, const std::vector<bool>& read, std::size_t most);

// `read` with the doubts' other readings applied.
std::vector<bool> apply_doubts(const std::vector<bool>& read, std::span<const BitDoubt> doubts);

}  // namespace zarvel

#endif  // ZARVEL_DECODE_BIT_DOUBTS_H_
