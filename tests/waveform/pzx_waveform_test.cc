#include "waveform/pzx_waveform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::TapeBuilder;

// At 35 kHz a sample is 100 T-states: pulses of 100 T-states are one sample each, so sample i
// is pulse i.
constexpr std::uint32_t kRate = 35000;

struct ByteAndBit {
  std::uint64_t byte = 0;
  std::uint8_t bit = 0;
  bool operator==(const ByteAndBit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ByteAndBit& at) {
  return out << "byte " << at.byte << " bit " << int{at.bit};
}

std::optional<ByteAndBit> shown(const Waveform& wave) {
  const std::optional<DataView> view = wave.data_view();
  if (!view) return std::nullopt;
  return ByteAndBit{view->byte_index, view->bit_index};
}

// What the view should show at each pulse of `bits` bits of `data`, a 0 bit being `zero`
// pulses and a 1 bit `one`, then at the tail if there is one, and last at the end.
std::vector<ByteAndBit> expected_views(const Bytes& data, std::uint32_t bits, std::size_t zero,
                                       std::size_t one, bool tail) {
  std::vector<ByteAndBit> views;
  for (std::uint32_t i = 0; i < bits; ++i) {
    const bool set = (data[i / 8] >> (7 - i % 8)) & 1;
    views.insert(views.end(), set ? one : zero,
                 ByteAndBit{i / 8, static_cast<std::uint8_t>(i % 8)});
  }
  const ByteAndBit past{bits / 8, static_cast<std::uint8_t>(bits % 8)};
  if (tail) views.push_back(past);
  views.push_back(past);
  return views;
}

Bytes varied_bytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
  return bytes;
}

TEST(PzxWaveform, DataViewShowsTheBitOfTheCurrentPulse) {
  const std::vector<std::uint16_t> one_pulse = {100};
  const std::vector<std::uint16_t> two_pulses = {100, 100};
  const std::vector<std::uint16_t> three_pulses = {100, 100, 100};
  const std::vector<std::uint16_t> no_pulses;
  const Bytes short_data = {0b10110010, 0b01100000};
  const Bytes long_data = varied_bytes(60);
  struct Case {
    const char* what;
    TapeBuilder block;
    // Empty for a block without a data view.
    std::vector<ByteAndBit> views;
  };
  const Case cases[] = {
      {"a 1 bit of more pulses than a 0 bit, a short last byte, a tail",
       TapeBuilder().pzx_data(11, true, 100, one_pulse, two_pulses, short_data),
       expected_views(short_data, 11, 1, 2, true)},
      {"a 0 bit of more pulses than a 1 bit, no tail",
       TapeBuilder().pzx_data(16, false, 0, three_pulses, one_pulse, short_data),
       expected_views(short_data, 16, 3, 1, false)},
      {"many batches of pulses",
       TapeBuilder().pzx_data(480, false, 100, two_pulses, three_pulses, long_data),
       expected_views(long_data, 480, 2, 3, true)},
      {"0 bits without pulses are passed over",
       TapeBuilder().pzx_data(16, true, 100, no_pulses, two_pulses, short_data),
       expected_views(short_data, 16, 0, 2, true)},
      {"pulses", TapeBuilder().pzx_pulses({{3, 100}, {2, 200}}), {}},
      {"a pause", TapeBuilder().pzx_pause(300, true), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = TapeBuilder().pzx_header().raw(c.block.bytes()).write(".pzx");
    const testing::ReadTape read = testing::read_tape(file.path());
    ASSERT_EQ(read.tape.blocks.size(), 1u) << read.report;
    std::vector<WaveformPtr> waves =
        read.tape.blocks[0]->waveforms(testing::config_at(kRate), false);
    ASSERT_EQ(waves.size(), 1u);
    Waveform& wave = *waves[0];
    const auto at = [&](std::size_t pulse) -> std::optional<ByteAndBit> {
      if (c.views.empty()) return std::nullopt;
      return c.views[std::min(pulse, c.views.size() - 1)];
    };

    // Pulse by pulse to the end, and once past it.
    std::size_t pulse = 0;
    for (; wave.next(); ++pulse) ASSERT_EQ(shown(wave), at(pulse)) << "pulse " << pulse;
    EXPECT_EQ(shown(wave), at(pulse));
    if (!c.views.empty()) {
      EXPECT_EQ(pulse, c.views.size() - 1);
    }

    // Seeks forward and back, within a batch, across batches, to the start and the end.
    for (const std::size_t target : {pulse / 2, pulse - 1, std::size_t{1}, pulse / 2 + 257,
                                     std::size_t{0}, pulse / 3, pulse}) {
      (void)wave.seek_to(testing::time_of_sample(target, kRate));
      EXPECT_EQ(shown(wave), at(target)) << "seek to pulse " << target;
      // Its sample, then the next pulse's: decoding goes on from where the seek placed it.
      (void)wave.next();
      (void)wave.next();
      EXPECT_EQ(shown(wave), at(target + 1)) << "after pulse " << target;
    }
  }
}

}  // namespace
}  // namespace zarvel
