/*
 * Plays payload bits as pairs of equal pulses, and finds any time in them without walking the
 * pulses from the start. The bit counts give the total length directly, while a seek estimates a
 * byte, counts the 1 bits before it and corrects the guess. Pulse indices tie everything together:
 * two make a bit and sixteen a byte, which the seek, the picture and the data view all rely on.
 */
#include "waveform/data_waveform.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "waveform/timing.h"

namespace zarvel {
namespace {

// 1 bits in `bytes`, eight bytes at a time.
std::uint64_t count_ones(std::span<const std::uint8_t> bytes) {
  std::uint64_t ones = 0;
  std::size_t i = 0;
  // Counting does not depend on byte order, and memcpy allows any alignment. For 19 bytes this
  // takes two words and leaves three bytes to the loop below.
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    ones += std::popcount(word);
  }
  for (; i < bytes.size(); ++i) ones += std::popcount(bytes[i]);
  return ones;
}

}  // namespace

// The base is initialised before payload_, so the pulses read the byte pointer and bit count
// before payload is moved from. That pointer must remain valid once payload_ owns the bytes.
DataWaveform::DataWaveform(ConfigRef config, std::uint16_t zero_length, std::uint16_t one_length,
                           DataPayload payload, bool start_level)
    : PulseTrainWaveform(config, DataPulses{payload.bytes().data(),
                                            2 * payload.bit_counts().bits,
                                            {pulse_samples(*config, zero_length),
                                             pulse_samples(*config, one_length)},
                                            start_level}),
      payload_(std::move(payload)),
      zero_length_(zero_length),
      one_length_(one_length) {}

std::optional<Duration> DataWaveform::duration() const {
  const BitCounts& counts = payload_.bit_counts();
  return saturating_add(saturating_mul(pulse_duration(*config(), one_length_), 2 * counts.ones),
                        saturating_mul(pulse_duration(*config(), zero_length_), 2 * counts.zeros));
}

SeekResult DataWaveform::seek_to(Duration position) {
  const std::span<const std::uint8_t> bytes = payload_.bytes();
  if (bytes.empty()) return {};
  const std::uint64_t target = sample_at(*config(), position);
  const BitCounts& counts = payload_.bit_counts();
  const std::uint64_t zero = train_.pulses().samples[0];
  const std::uint64_t one = train_.pulses().samples[1];
  const std::uint64_t total = 2 * (counts.ones * one + counts.zeros * zero);
  // This also catches a total of 0, which would otherwise be the divisor in the estimate below.
  if (target >= total) {
    train_.finish();
    return {};
  }
  // From here on at least one bit is played, and every byte before the last played one is
  // played whole.
  const std::uint64_t played_bytes = (counts.bits + 7) / 8;
  const auto samples_of = [&](std::uint64_t ones, std::uint64_t bits) {
    return 2 * (ones * one + (bits - ones) * zero);
  };
  const auto byte_samples = [&](std::uint64_t byte) {
    return samples_of(std::popcount(bytes[byte]), 8);
  };
  // The byte at the target's share of the whole time, then corrected a byte at a time: the
  // estimate is off only as far as the 1 bits are unevenly spread.
  std::uint64_t byte = std::min<std::uint64_t>(
      played_bytes - 1,
      static_cast<std::uint64_t>(static_cast<double>(target) / static_cast<double>(total) *
                                 static_cast<double>(played_bytes)));
  // From here on, before is the number of samples in the bytes ahead of byte. With pulses of 20
  // and 40 samples and the bytes 00 00 FF FF, the total is 1920; target 1400 estimates byte 2,
  // starting at 640, and the loop below moves on to byte 3, starting at 1280. Going back stops at
  // byte 0 at the latest, where before is 0.
  std::uint64_t before = samples_of(count_ones(bytes.first(byte)), 8 * byte);
  while (before > target) before -= byte_samples(--byte);
  while (byte + 1 < played_bytes && target - before >= byte_samples(byte)) {
    before += byte_samples(byte++);
  }
  // Sixteen pulses a byte make this the first pulse of the byte, passed with the sample it starts
  // on.
  train_.land(16 * byte, before, target);
  return {};
}

std::string DataWaveform::text() const {
  const BitCounts& counts = payload_.bit_counts();
  return fmt::format("DataWaveform:   {:>6} / {:>6} pulses (0+1: {}+{})", train_.index(),
                     train_.pulses().count(), counts.zeros, counts.ones);
}

std::size_t DataWaveform::picture_cells(std::span<PictureCell> out) const {
  return cells_from_position(
      out, [](const DataPulses& pulses, std::uint64_t index, std::span<PictureCell> cells) {
        const bool level = pulses.pulse(index).level;
        cells[0] = {level, true};
        // A 1 bit's second cell is dropped when only one is left in the output.
        if (!pulses.bit(index >> 1) || cells.size() < 2) return std::size_t{1};
        cells[1] = {level, true};
        return std::size_t{2};
      });
}

std::optional<DataView> DataWaveform::data_view() const {
  const std::uint64_t index = train_.index();
  // Pulse 37 gives byte 2 and bit 2, counted from the most significant bit.
  return DataView{payload_, index / 16, static_cast<std::uint8_t>((index / 2) % 8)};
}

}  // namespace zarvel
