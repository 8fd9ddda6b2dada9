// Writing a run of equal samples, the inner step of every bulk `fill`.
#ifndef ZARVEL_WAVEFORM_SAMPLE_RUN_H_
#define ZARVEL_WAVEFORM_SAMPLE_RUN_H_

#include <array>
#include <cstddef>
#include <cstring>

namespace zarvel {

// Writes `count` copies of `sample` from `out`, and nothing past them. Runs are short (a data
// pulse is about 11 or 22 samples at 44100 Hz) and many, so they go four samples per
// fixed-size copy, which compiles to one vector store; the last copy overlaps the one before.
inline void fill_run(float* out, std::size_t count, float sample) {
  if (count < 4) {
    for (std::size_t i = 0; i < count; ++i) out[i] = sample;
    return;
  }
  const std::array<float, 4> four{sample, sample, sample, sample};
  for (std::size_t i = 0; i + 4 < count; i += 4) std::memcpy(out + i, four.data(), sizeof four);
  std::memcpy(out + count - 4, four.data(), sizeof four);
}

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_SAMPLE_RUN_H_
