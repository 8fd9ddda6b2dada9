// A tape-like degradation of a recording, seeded so that a run repeats: a band limit, noise at
// a signal-to-noise ratio, level, offset, polarity, speed and wow, and cut ends. Used by the
// decode tests and by the benchmark's generator.
#ifndef ZARVEL_TESTS_SUPPORT_DEGRADE_H_
#define ZARVEL_TESTS_SUPPORT_DEGRADE_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarvel::testing {

struct Degradation {
  std::string name;
  bool band_limit = false;  // 150 Hz - 3 kHz, two second-order sections each side
  std::optional<double> snr_db = std::nullopt;  // white noise, against the signal where it sounds
  double peak_dbfs = -1;                        // the signal's peak after everything else
  double offset = 0;                            // added last, in full scale
  bool invert = false;
  double speed = 1.0;     // 1.1: the tape runs 10 % fast
  double wow = 0;         // depth of a 0.5 Hz speed wobble, 0.005 for 0.5 %
  bool cut_ends = false;  // starts 0.1 s into the first pilot, ends on the last edge
  std::uint32_t seed = 1;
};

struct Recording {
  std::uint32_t rate = 44100;
  std::vector<float> samples;
};

// Reads the first channel of any file libsndfile reads; empty samples when it cannot.
Recording read_recording_file(const std::filesystem::path& path);
// Writes a float WAV (or, with `pcm8`, an 8-bit WAV); false when it cannot.
bool write_recording_file(const std::filesystem::path& path, const Recording& recording,
                          bool pcm8 = false);

Recording degrade(const Recording& in, const Degradation& how);

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_SUPPORT_DEGRADE_H_
