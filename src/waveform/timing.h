// The timing model: pulse lengths in T-states of the 3.5 MHz clock become whole samples.
#ifndef ZARVEL_WAVEFORM_TIMING_H_
#define ZARVEL_WAVEFORM_TIMING_H_

#include <cstdint>

#include "waveform/config.h"
#include "waveform/duration.h"

namespace zarvel {

// Samples in one pulse of `t_states` at the Config's rate and speed; rounded once per
// pulse (halves away from zero), clamped to 0..4294967295.
std::uint32_t pulse_samples(const Config& config, std::uint16_t t_states);
// The pulse's duration: its whole samples divided by the sample rate, to the nanosecond.
Duration pulse_duration(const Config& config, std::uint16_t t_states);
// `samples` divided by the sample rate, to the nanosecond (zero at a rate of 0).
Duration samples_duration(const Config& config, std::uint64_t samples);
// The sample at `position` from a waveform's start: round(rate × seconds), halves away from
// zero, clamped to 0..2^64-1 (a negative position is sample 0).
std::uint64_t sample_at(const Config& config, Duration position);

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_TIMING_H_
