// The decoder on samples made from the fuzzer's bytes: the first byte picks the sample rate
// and the platform, the second how the samples come in pieces; then each pair of bytes is one
// 16-bit sample (an odd last byte is dropped). Whatever the samples, the decoder must end, and
// the tape it found must write as TZX and PZX and read back whole, block for block.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/decoder.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "tape/tape_writer.h"

namespace zarvel::fuzz {

void decode_target(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return;
  static constexpr std::array<std::uint32_t, 8> kRates = {8000,  11025, 22050, 44100,
                                                          48000, 96000, 32000, 16000};
  const std::uint32_t rate = kRates[bytes[0] % kRates.size()];
  const Platform platform = bytes[0] & 0x80 ? Platform::AmstradCPC : Platform::ZXSpectrum;
  const std::size_t piece = 1 + bytes[1] % 61;
  std::vector<float> samples;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto value = static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8);
    samples.push_back(static_cast<float>(value) / 32768.0f);
  }
  std::uint64_t pulses = 0;
  Decoder decoder(platform, rate, [&pulses](const Pulse& pulse) {
    require(pulse.t_states >= 0, "a pulse of negative length");
    ++pulses;
  });
  for (std::size_t at = 0; at < samples.size(); at += piece) {
    decoder.push(std::span<const float>(samples).subspan(at, std::min(piece, samples.size() - at)));
  }
  decoder.finish();
  require(pulses <= samples.size() + 1, "more pulses than samples");

  std::vector<BlockImage> images;
  for (const FoundBlock& block : decoder.finder().blocks()) {
    require(!has_control_bytes(block.detail), "a control byte in a CPC line");
    images.push_back(block.image);
  }
  const auto tzx = tape_image(TapeFormat::Tzx, images);
  require(tzx.has_value(), "a found tape that TZX cannot hold");
  const auto read = read_tape(*tzx, Reports::Skipped);
  require(read && read->blocks.size() == images.size(), "a written TZX that does not read back");
  const auto pzx = tape_image(TapeFormat::Pzx, images);
  require(pzx.has_value(), "a found tape that PZX cannot hold");
  require(read_tape(*pzx, Reports::Skipped).has_value(), "a written PZX that does not read back");
}

}  // namespace zarvel::fuzz
