// Writes tape images: TZX (CDT files too), TAP, PZX and CSW files, from the few kinds of block
// a recording decodes into. The whole image is built in memory; tape images are small.
#ifndef ZARVEL_TAPE_TAPE_WRITER_H_
#define ZARVEL_TAPE_TAPE_WRITER_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "tape/header.h"
#include "waveform/rom_timing.h"

struct z_stream_s;

namespace zarvel {

// A data block with its timings in T-states: a standard speed block (0x10) when `standard`,
// else a turbo block (0x11).
struct DataBlockImage {
  bool standard = true;
  std::uint16_t pilot = kRomPilotPulse;
  std::uint16_t sync1 = kRomSyncFirstPulse;
  std::uint16_t sync2 = kRomSyncSecondPulse;
  std::uint16_t zero = kRomZeroBitPulse;
  std::uint16_t one = kRomOneBitPulse;
  std::uint16_t pilot_pulses = kRomDataPilotPulses;
  std::uint8_t used_bits = 8;  // of the last byte
  std::uint16_t pause_ms = 1000;
  bool first_level_high = true;  // the level of the first pilot pulse (PZX keeps levels)
  std::vector<std::uint8_t> data;
};

// A stretch kept as it sounded: pulse lengths in T-states, alternating from the first level.
// In a TZX it becomes a CSW recording block (0x18) at `sample_rate`.
struct PulsesImage {
  std::vector<std::uint32_t> pulses;
  bool first_level_high = true;
  std::uint16_t pause_ms = 0;
  std::uint32_t sample_rate = 44100;
};

using BlockImage = std::variant<DataBlockImage, PulsesImage>;

// The image file of `blocks` in `format` (TZX, TAP or PZX). The error names the first block a
// format cannot hold ("block 3 is a turbo block: a TAP file holds only standard speed
// blocks").
tl::expected<std::vector<std::uint8_t>, std::string> tape_image(TapeFormat format,
                                                                std::span<const BlockImage> blocks);

// Pulse lengths in samples as Z-RLE bytes (one byte each, or 0 and four bytes when longer,
// deflated as one zlib stream), compressed as they come so that a long recording takes little
// memory.
class CswEncoder {
 public:
  CswEncoder();
  CswEncoder(CswEncoder&&) noexcept;
  CswEncoder(const CswEncoder&) = delete;
  CswEncoder& operator=(const CswEncoder&) = delete;
  ~CswEncoder();

  // A pulse of `samples` samples; 0 is skipped (a CSW pulse has a length).
  void add(std::uint32_t samples);
  std::uint32_t pulses() const { return pulses_; }
  // The zlib stream; the encoder takes no more pulses after it.
  tl::expected<std::vector<std::uint8_t>, std::string> finish();

 private:
  void deflate_pending(bool last);

  std::unique_ptr<z_stream_s> stream_;
  std::vector<std::uint8_t> pending_;  // RLE bytes not deflated yet
  std::vector<std::uint8_t> out_;
  std::uint32_t pulses_ = 0;
  bool failed_ = false;
};

// A whole CSW file (version 2.00, Z-RLE) of the encoded pulses at `sample_rate`.
std::vector<std::uint8_t> csw_file_image(std::uint32_t sample_rate, bool first_level_high,
                                         std::uint32_t pulses, std::span<const std::uint8_t> zrle);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_TAPE_WRITER_H_
