// What decode and record share: where the tape goes, the decoder with what the tape's format
// needs besides, and the writing of the tape with the report of what was found.
#ifndef ZARVEL_COMMANDS_DECODED_TAPE_H_
#define ZARVEL_COMMANDS_DECODED_TAPE_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decode/decoder.h"
#include "tape/header.h"
#include "text/failure.h"
#include "waveform/config.h"

namespace zarvel {

// Where the tape goes and in which format.
struct DecodeTarget {
  std::filesystem::path path;
  TapeFormat format = TapeFormat::Tzx;
  Platform platform = Platform::ZXSpectrum;
};

// The target for `path`: the format by its extension, the platform `platform` or else the
// one the name says. A usage failure, under `command`'s name, for a name of no known format.
Result<DecodeTarget> decode_target_for(std::string_view command, std::filesystem::path path,
                                       std::optional<Platform> platform);

// "1m 02.50s".
std::string decode_time_text(double seconds);
// "standard", "turbo" or "raw".
const char* found_kind_name(const FoundBlock& block);

// The found blocks by verdict, as the report and the record view count them.
struct FoundCounts {
  std::size_t ok = 0, likely = 0, failed = 0, raw = 0;
  std::size_t data_blocks() const { return ok + likely + failed; }
};
FoundCounts count_found(std::span<const FoundBlock> found);

// The facts the report opens with.
struct DecodeSource {
  std::string name;  // shown as typed
  std::uint32_t sample_rate = 0;
  int channel = 0;  // from 0
  int channels = 1;
  std::optional<std::string> kept_audio;  // where record kept the recording itself
};

class PulseRecorder;

// A decoder for the target's platform that, for a CSW target, also keeps the recording's
// pulses. Fed a piece at a time.
class TapeDecoding {
 public:
  TapeDecoding(const DecodeTarget& target, std::uint32_t sample_rate);
  ~TapeDecoding();
  TapeDecoding(const TapeDecoding&) = delete;
  TapeDecoding& operator=(const TapeDecoding&) = delete;

  void push(std::span<const float> samples) { decoder_.push(samples); }
  const Decoder& decoder() const { return decoder_; }
  const DecodeTarget& target() const { return target_; }

  // Ends the recording, writes the tape and tells on `report` what was found (and on `json`,
  // when not null, the same as one JSON document). Fails with status 1 when a block failed
  // its checksum, a stretch was kept raw, or nothing was found, after writing the tape.
  Result<> finish(const DecodeSource& source, std::FILE* report, std::FILE* json);

 private:
  DecodeTarget target_;
  std::unique_ptr<PulseRecorder> pulses_;  // for a CSW target only
  Decoder decoder_;
};

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_DECODED_TAPE_H_
