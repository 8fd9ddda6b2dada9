#include "waveform/generalized_waveform.h"

#include <gtest/gtest.h>

#include "commands/play_screen.h"
#include "waveform/data_waveform.h"
#include "waveform/timing.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::cells;
using testing::config_at;
using testing::skip;

// Three symbols of two bits each: a 0 bit's two pulses, a 1 bit's two, and one long pulse.
std::shared_ptr<const SymbolStream> packed(std::vector<std::uint8_t> bytes, std::uint64_t count) {
  auto stream = std::make_shared<SymbolStream>();
  stream->kind = SymbolStream::Kind::Packed;
  stream->table = {{SymbolStart::Edge, {855, 855}},
                   {SymbolStart::Edge, {1710, 1710}},
                   {SymbolStart::High, {4000}}};
  stream->bits = 2;
  stream->symbol_count = count;
  stream->packed = DataPayload(std::move(bytes), 8);
  stream->summarise();
  return stream;
}

TEST(GeneralizedWaveform, TextPictureAndByteFollowThePosition) {
  // Symbols 1, 0, 2, 0 then 2, 1, 1, 1.
  GeneralizedWaveform wave(config_at(), packed({0b01'00'10'00, 0b10'01'01'01}, 8), false);
  EXPECT_EQ(wave.text(), "GeneralizedWaveform:      0 /     14 pulses (data)");
  EXPECT_EQ(pulse_picture(wave, 9), cells("HHLLHLHHL"));
  EXPECT_EQ(wave.data_view()->byte_index, 0u);
  EXPECT_EQ(wave.data_view()->bit_index, 0u);
  skip(wave, 2 * 22 + 11 + 1);  // into the second pulse of the second symbol
  EXPECT_EQ(wave.text(), "GeneralizedWaveform:      3 /     14 pulses (data)");
  EXPECT_EQ(pulse_picture(wave, 4), cells("LHHL"));
  EXPECT_EQ(wave.data_view()->bit_index, 2u);
  skip(wave, 10 + 50 + 2 * 11 + 1);  // on through the third and fourth symbols into the fifth
  EXPECT_EQ(wave.data_view()->byte_index, 1u);
  EXPECT_EQ(wave.data_view()->bit_index, 0u);
  (void)wave.seek_to(Duration::zero());
  EXPECT_FALSE(wave.has_started());
  EXPECT_EQ(pulse_picture(wave, 2), cells("HH"));
  (void)wave.seek_to(std::chrono::seconds(1));
  EXPECT_EQ(wave.text(), "GeneralizedWaveform:     14 /     14 pulses (data)");
  EXPECT_EQ(wave.data_view()->byte_index, 2u);
}

TEST(GeneralizedWaveform, ByteViewMatchesTheDataWaveformOfTheSameBytes) {
  // One-bit symbols with the data waveform's pulses: both show the same byte and bit at every
  // sample, far past the pulses decoded at a time.
  std::vector<std::uint8_t> bytes(64);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
  auto stream = std::make_shared<SymbolStream>();
  stream->kind = SymbolStream::Kind::Packed;
  stream->table = {{SymbolStart::Edge, {855, 855}}, {SymbolStart::Edge, {1710, 1710}}};
  stream->bits = 1;
  stream->symbol_count = 8 * bytes.size();
  stream->packed = DataPayload(bytes, 8);
  stream->summarise();
  GeneralizedWaveform wave(config_at(), stream, false);
  DataWaveform data(config_at(), 855, 1710, DataPayload(bytes, 8), true);
  for (std::uint64_t sample = 0;; ++sample) {
    ASSERT_EQ(wave.data_view()->byte_index, data.data_view()->byte_index) << sample;
    ASSERT_EQ(wave.data_view()->bit_index, data.data_view()->bit_index) << sample;
    const std::optional<float> next = wave.next();
    ASSERT_EQ(next, data.next()) << sample;
    if (!next) break;
  }
}

TEST(GeneralizedWaveform, PilotRunsHaveNoByteView) {
  auto stream = std::make_shared<SymbolStream>();
  stream->table = {{SymbolStart::Edge, {2168}}, {SymbolStart::Edge, {667, 735}}};
  stream->runs = {{0, 8063}, {1, 1}};
  stream->summarise();
  GeneralizedWaveform wave(config_at(), stream, false);
  EXPECT_EQ(wave.text(), "GeneralizedWaveform:      0 /   8065 pulses (pilot/sync)");
  EXPECT_EQ(wave.data_view(), std::nullopt);
  // 8063 pulses of 27 samples and the sync's 8 and 9.
  EXPECT_EQ(wave.duration(), samples_duration(*config_at(), 8063 * 27 + 8 + 9));
}

}  // namespace
}  // namespace zarvel
