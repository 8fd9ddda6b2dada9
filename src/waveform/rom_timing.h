// The signal the Spectrum ROM's own save routine writes, which its load routine expects:
// pulse lengths in T-states of the 3.5 MHz clock, and pilot lengths in pulses. A standard
// speed data block always sounds with them; turbo and pure data blocks, which carry their
// own timings, fall back on them.
#ifndef ZARVEL_WAVEFORM_ROM_TIMING_H_
#define ZARVEL_WAVEFORM_ROM_TIMING_H_

#include <cstdint>

namespace zarvel {

inline constexpr std::uint16_t kRomPilotPulse = 2168;
inline constexpr std::uint16_t kRomSyncFirstPulse = 667;
inline constexpr std::uint16_t kRomSyncSecondPulse = 735;
inline constexpr std::uint16_t kRomZeroBitPulse = 855;
inline constexpr std::uint16_t kRomOneBitPulse = 1710;
// The loader tells a header from data by the longer pilot; both counts are odd.
inline constexpr std::uint16_t kRomHeaderPilotPulses = 8063;
inline constexpr std::uint16_t kRomDataPilotPulses = 3223;

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_ROM_TIMING_H_
