#include "wav/wav_writer.h"

#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

namespace zarvel {
namespace {

TEST(WavSamples, ConversionToPcm16) {
  EXPECT_EQ(to_pcm16(1.0f), 32767);
  EXPECT_EQ(to_pcm16(-1.0f), -32767);
  EXPECT_EQ(to_pcm16(0.0f), 0);
  EXPECT_EQ(to_pcm16(2.0f), 32767);
  EXPECT_EQ(to_pcm16(-2.0f), -32768);
  EXPECT_EQ(to_pcm16(0.5f), 16383);  // truncated toward zero
  EXPECT_EQ(to_pcm16(-0.5f), -16383);
  // The volume and the inversion scale the full-scale value.
  EXPECT_EQ(to_pcm16(1.0f, kPcm16Scale * -1.0f), -32767);
  EXPECT_EQ(to_pcm16(-1.0f, kPcm16Scale * -1.0f), 32767);
  EXPECT_EQ(to_pcm16(1.0f, kPcm16Scale * 0.5f), 16383);
  EXPECT_EQ(to_pcm16(-1.0f, kPcm16Scale * -0.01f), 327);
}

// The bulk conversion takes eight samples at a time where it can: every length from 0 to 19
// runs both that path and the one-by-one rest, over values at and beyond the limits.
TEST(WavSamples, BulkConversionMatchesOneByOne) {
  const std::vector<float> values = {1.0f,
                                     -1.0f,
                                     0.0f,
                                     -0.0f,
                                     2.0f,
                                     -2.0f,
                                     0.5f,
                                     -0.5f,
                                     1e9f,
                                     -1e9f,
                                     1e-9f,
                                     0.25f,
                                     -32768.0f / 32767.0f,
                                     0.99999f,
                                     -0.99999f,
                                     3.0f,
                                     -0.75f,
                                     1.0f,
                                     -1.0f};
  for (const float scale : {kPcm16Scale, -kPcm16Scale, kPcm16Scale * 0.5f, -327.67f}) {
    for (std::size_t length = 0; length <= values.size(); ++length) {
      SCOPED_TRACE(::testing::Message() << length << " samples scaled by " << scale);
      const std::span<const float> in = std::span(values).first(length);
      std::vector<std::int16_t> out(length + 1, 12345);
      to_pcm16(in, out, scale);
      for (std::size_t i = 0; i < length; ++i) EXPECT_EQ(out[i], to_pcm16(in[i], scale)) << in[i];
      EXPECT_EQ(out[length], 12345) << "written past the samples";
    }
  }
}

}  // namespace
}  // namespace zarvel
