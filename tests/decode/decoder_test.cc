#include "decode/decoder.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::Bytes;

// A standard block as a recorder hears it, at 44100 Hz: each pulse a level held from its edge.
// In `dipped` bits (ones) a crackle throws the level over for a few samples in the middle of
// the first pulse, which to an edge reader is three pulses where there was one.
std::vector<float> recorded_block(const Bytes& data, const std::vector<std::size_t>& dipped) {
  constexpr double kPerSample = kClockHz / 44100;
  std::vector<float> out(4410, 0.0f);
  double at = static_cast<double>(out.size()) * kPerSample;
  bool high = true;
  const auto pulse = [&](double t_states, int dip_from = 0, int dip_length = 0) {
    const std::size_t first = out.size();
    at += t_states;
    while (static_cast<double>(out.size()) * kPerSample < at) {
      const auto i = static_cast<int>(out.size() - first);
      const bool over = i >= dip_from && i < dip_from + dip_length;
      out.push_back((high != over) ? 0.5f : -0.5f);
    }
    high = !high;
  };
  for (int i = 0; i < 3223; ++i) pulse(2168);
  pulse(667);
  pulse(735);
  for (std::size_t i = 0; i < data.size() * 8; ++i) {
    const bool one = (data[i / 8] >> (7 - i % 8)) & 1;
    const bool dip = std::find(dipped.begin(), dipped.end(), i) != dipped.end();
    pulse(one ? 1710 : 855, 7, dip ? 7 : 0);
    pulse(one ? 1710 : 855);
  }
  pulse(3500);
  out.resize(out.size() + 22050, 0.0f);
  return out;
}

// Crackles that split a pulse in a handful of bits, more than the checksum's repairs can
// try: the edges' reading of the block fails, the signal's holds.
TEST(Decoder, PulsesSplitByCracklesInManyBitsAreReadFromTheSignal) {
  Bytes body(200);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const Bytes block = testing::spectrum_block(0xFF, body);
  std::vector<std::size_t> dipped;
  for (std::size_t i = 100; i < block.size() * 8 && dipped.size() < 6; i += 211) {
    while (!((block[i / 8] >> (7 - i % 8)) & 1)) ++i;  // a one: its pulses are long enough
    dipped.push_back(i);
  }
  ASSERT_EQ(dipped.size(), 6u);
  const std::vector<float> samples = recorded_block(block, dipped);
  Decoder decoder(Platform::ZXSpectrum, 44100);
  for (std::size_t i = 0; i < samples.size(); i += 4096) {
    decoder.push(std::span(samples).subspan(i, std::min<std::size_t>(4096, samples.size() - i)));
  }
  decoder.finish();
  const auto& blocks = decoder.finder().blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].checksum, Checksum::Ok);
  EXPECT_EQ(std::get<DataBlockImage>(blocks[0].image).data, block);
}

}  // namespace
}  // namespace zarvel
