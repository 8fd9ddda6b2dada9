// Damages a recording as a worn tape and a cheap recorder would, seeded so that runs repeat
// (tests/support/degrade.h has the steps). Writes a float WAV, or 8-bit with --pcm8.
//   zarvel_degrade IN OUT [--band] [--snr DB] [--peak DBFS] [--offset FS] [--invert]
//                  [--speed FACTOR] [--wow DEPTH] [--cut] [--seed N] [--pcm8]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/degrade.h"

int main(int argc, char** argv) {
  using namespace zarvel::testing;
  if (argc < 3) {
    std::fprintf(stderr, "usage: zarvel_degrade IN OUT [options]\n");
    return 2;
  }
  Degradation how;
  bool pcm8 = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&] {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return std::strtod(argv[++i], nullptr);
    };
    if (arg == "--band") {
      how.band_limit = true;
    } else if (arg == "--snr") {
      how.snr_db = value();
    } else if (arg == "--peak") {
      how.peak_dbfs = value();
    } else if (arg == "--offset") {
      how.offset = value();
    } else if (arg == "--invert") {
      how.invert = true;
    } else if (arg == "--speed") {
      how.speed = value();
    } else if (arg == "--wow") {
      how.wow = value();
    } else if (arg == "--cut") {
      how.cut_ends = true;
    } else if (arg == "--seed") {
      how.seed = static_cast<std::uint32_t>(value());
    } else if (arg == "--pcm8") {
      pcm8 = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  const Recording in = read_recording_file(argv[1]);
  if (in.samples.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  if (!write_recording_file(argv[2], degrade(in, how), pcm8)) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
