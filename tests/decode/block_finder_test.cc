#include "decode/block_finder.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/cpc_record_builder.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::Bytes;

struct Timings {
  double pilot = 2168, sync1 = 667, sync2 = 735, zero = 855, one = 1710;
  std::size_t pilot_pulses = 3223;
};

// Feeds pulses to a finder as the edge detector would give them, keeping time and level.
class PulseFeed {
 public:
  explicit PulseFeed(BlockFinder& finder) : finder_(finder) {}
  void pulse(double t_states, float peak = 0.5f, bool unterminated = false) {
    finder_.push(Pulse{.t_states = t_states,
                       .high = high_,
                       .peak = peak,
                       .start = time_,
                       .unterminated = unterminated});
    time_ += t_states;
    high_ = !high_;
  }
  // A data block; `scale` stretches every pulse (a tape running slow), `cut_last` leaves the
  // last pulse unterminated.
  void block(const Bytes& data, const Timings& t = {}, double scale = 1.0, bool cut_last = false) {
    lead_in(t, scale);
    for (std::size_t i = 0; i < data.size() * 8; ++i) {
      const bool one = (data[i / 8] >> (7 - i % 8)) & 1;
      const double length = (one ? t.one : t.zero) * scale;
      pulse(length);
      const bool last = i + 1 == data.size() * 8;
      pulse(length, 0.5f, last && cut_last);
    }
  }
  // A block's pilot tone and sync pulses, for the data pulses a test feeds itself.
  void lead_in(const Timings& t = {}, double scale = 1.0) {
    for (std::size_t i = 0; i < t.pilot_pulses; ++i) pulse(t.pilot * scale);
    pulse(t.sync1 * scale);
    pulse(t.sync2 * scale);
  }
  // A pause; after a data block it opens with the millisecond that closes the last pulse.
  void pause_ms(double ms, bool closing = true) {
    if (closing) pulse(3500);
    pulse(ms * 3500 - (closing ? 3500 : 0), 0);  // quiet
  }

 private:
  BlockFinder& finder_;
  double time_ = 0;
  bool high_ = true;
};

const DataBlockImage& data_of(const FoundBlock& block) {
  return std::get<DataBlockImage>(block.image);
}

TEST(BlockFinder, StandardBlocksAtAnySpeedComeBackWholeWithTheirPauses) {
  const Bytes header =
      testing::spectrum_block(0x00, testing::spectrum_header_body(3, "screen", 6912, 16384, 32768));
  const Bytes body = testing::spectrum_block(0xFF, Bytes(300, 0xA5));
  for (const double scale : {0.9, 1.0, 1.1}) {
    BlockFinder finder(Platform::ZXSpectrum, 44100);
    PulseFeed feed(finder);
    feed.block(header, {.pilot_pulses = 8063}, scale);
    feed.pause_ms(1000);
    feed.block(body, {}, scale);
    feed.pause_ms(500);
    finder.finish();
    ASSERT_EQ(finder.blocks().size(), 2u) << scale;
    for (const FoundBlock& block : finder.blocks()) {
      EXPECT_TRUE(data_of(block).standard) << scale;
      EXPECT_EQ(block.checksum, Checksum::Ok);
      EXPECT_NEAR(block.pilot, 2168 * scale, 1);
      EXPECT_NEAR(block.zero, 855 * scale, 1);
    }
    EXPECT_EQ(data_of(finder.blocks()[0]).data, header);
    EXPECT_EQ(data_of(finder.blocks()[1]).data, body);
    EXPECT_EQ(data_of(finder.blocks()[0]).pause_ms, 1000);
    EXPECT_EQ(data_of(finder.blocks()[1]).pause_ms, 500);
    EXPECT_EQ(finder.inverted(), false);
  }
}

TEST(BlockFinder, TurboTimingsAreMeasuredAndAChecksumFailureIsKept) {
  BlockFinder finder(Platform::ZXSpectrum, 44100);
  PulseFeed feed(finder);
  Bytes bad = testing::spectrum_block(0xFF, Bytes{1, 2, 3, 4});
  bad[2] ^= 0x10;
  feed.block(
      testing::spectrum_block(0xFF, Bytes(64, 0x3C)),
      {.pilot = 1500, .sync1 = 400, .sync2 = 450, .zero = 500, .one = 1000, .pilot_pulses = 1000});
  feed.pause_ms(100);
  feed.block(bad, {.pilot_pulses = 1000});
  feed.pause_ms(100);
  finder.finish();
  ASSERT_EQ(finder.blocks().size(), 2u);
  const FoundBlock& turbo = finder.blocks()[0];
  EXPECT_FALSE(data_of(turbo).standard);
  EXPECT_EQ(data_of(turbo).pilot, 1500);
  EXPECT_EQ(data_of(turbo).sync1, 400);
  EXPECT_EQ(data_of(turbo).sync2, 450);
  EXPECT_EQ(data_of(turbo).zero, 500);
  EXPECT_EQ(data_of(turbo).one, 1000);
  EXPECT_EQ(data_of(turbo).pilot_pulses, 1000);
  EXPECT_EQ(turbo.checksum, Checksum::Ok);
  EXPECT_EQ(finder.blocks()[1].checksum, Checksum::Failed);
  EXPECT_EQ(data_of(finder.blocks()[1]).data, bad);
}

TEST(BlockFinder, CpcRecordsAreCheckedByTheirCrcs) {
  const Bytes record = testing::make_cpc_record(0x16, Bytes(256, 0x42));
  Bytes broken = record;
  broken[100] ^= 1;
  const Timings cpc{
      .pilot = 2333, .sync1 = 1167, .sync2 = 1167, .zero = 1167, .one = 2333, .pilot_pulses = 4096};
  BlockFinder finder(Platform::AmstradCPC, 44100);
  PulseFeed feed(finder);
  feed.block(record, cpc);
  feed.pause_ms(20);
  feed.block(broken, cpc);
  feed.pause_ms(20);
  // The trailer's last bit smeared into the pause: the trailer is the ROM's, whole.
  feed.lead_in(cpc);
  for (std::size_t i = 0; i + 1 < record.size() * 8; ++i) {
    const bool one = (record[i / 8] >> (7 - i % 8)) & 1;
    feed.pulse(one ? cpc.one : cpc.zero);
    feed.pulse(one ? cpc.one : cpc.zero);
  }
  feed.pause_ms(20);
  // The closing edge read as three bits more of the trailer: the trailer is the ROM's.
  feed.lead_in(cpc);
  for (std::size_t i = 0; i < record.size() * 8 + 3; ++i) {
    const bool one = i >= record.size() * 8 || ((record[i / 8] >> (7 - i % 8)) & 1);
    feed.pulse(one ? cpc.one : cpc.zero);
    feed.pulse(one ? cpc.one : cpc.zero);
  }
  feed.pause_ms(20);
  // A record of two segments that ends a hundred bytes into its second: its first segment's
  // CRC holds, but the record is not whole.
  const Bytes two = testing::make_cpc_record(0x16, Bytes(512, 0x42));
  feed.block(Bytes(two.begin(), two.begin() + 1 + 258 + 100), cpc);
  feed.pause_ms(20);
  finder.finish();
  ASSERT_EQ(finder.blocks().size(), 5u);
  EXPECT_EQ(data_of(finder.blocks()[3]).data, record);
  EXPECT_EQ(data_of(finder.blocks()[3]).used_bits, 8);
  EXPECT_EQ(finder.blocks()[3].checksum, Checksum::Ok);
  EXPECT_EQ(finder.blocks()[4].checksum, Checksum::Failed);
  EXPECT_FALSE(data_of(finder.blocks()[0]).standard);
  EXPECT_EQ(data_of(finder.blocks()[0]).data, record);
  EXPECT_EQ(finder.blocks()[0].checksum, Checksum::Ok);
  EXPECT_EQ(finder.blocks()[0].detail, "CPCData: 256 bytes");
  EXPECT_EQ(finder.blocks()[1].checksum, Checksum::Failed);
  EXPECT_EQ(data_of(finder.blocks()[2]).data, record);
  EXPECT_EQ(data_of(finder.blocks()[2]).used_bits, 8);
  EXPECT_EQ(finder.blocks()[2].checksum, Checksum::Ok);
}

TEST(BlockFinder, DataOpeningWithOnesAsLongAsThePilotIsNotTakenForPilot) {
  // Headerless CPC loaders: a one bit lasts a pilot pulse, so only the sync pulses tell the
  // pilot from data that opens with ones.
  const struct {
    const char* name;
    Timings timings;
  } cases[] = {
      {"even sync", {.pilot = 1480, .sync1 = 740, .sync2 = 740, .zero = 740, .one = 1480}},
      {"uneven sync", {.pilot = 2333, .sync1 = 1349, .sync2 = 873, .zero = 1180, .one = 2358}},
  };
  Bytes data(40, 0xFF);
  data[0] = 0xE5;
  for (std::size_t i = 8; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37);
  for (const auto& c : cases) {
    BlockFinder finder(Platform::AmstradCPC, 44100);
    PulseFeed feed(finder);
    Timings timings = c.timings;
    timings.pilot_pulses = 4096;
    feed.block(data, timings);
    feed.pause_ms(100);
    finder.finish();
    ASSERT_EQ(finder.blocks().size(), 1u) << c.name;
    EXPECT_EQ(data_of(finder.blocks()[0]).data, data) << c.name;
    EXPECT_EQ(finder.blocks()[0].pilot_pulses, 4096u) << c.name;
  }
}

TEST(BlockFinder, ABitMisreadOrTwoBitsRunTogetherAreRepairedByTheChecksum) {
  const Bytes data = testing::spectrum_block(0xFF, Bytes{0x12, 0x00, 0x34, 0x56});
  const auto bit = [&](std::size_t i) { return (data[i / 8] >> (7 - i % 8)) & 1; };
  const std::size_t zeros = 8 + 8;  // the first bit of the zero byte; the next is a zero too
  ASSERT_FALSE(bit(zeros) || bit(zeros + 1));
  for (const bool merged : {false, true}) {
    BlockFinder finder(Platform::ZXSpectrum, 44100);
    PulseFeed feed(finder);
    feed.lead_in();
    for (std::size_t i = 0; i < data.size() * 8; ++i) {
      if (merged && i == zeros) {
        feed.pulse(3 * 855);  // noise hid the two edges inside these two zeros
        feed.pulse(855);
        ++i;
      } else if (!merged && i == 20) {
        // A zero a little long enough to read as a one.
        ASSERT_FALSE(bit(i));
        feed.pulse(1330);
        feed.pulse(1330);
      } else {
        feed.pulse(bit(i) ? 1710 : 855);
        feed.pulse(bit(i) ? 1710 : 855);
      }
    }
    feed.pause_ms(500);
    finder.finish();
    ASSERT_EQ(finder.blocks().size(), 1u) << merged;
    EXPECT_EQ(data_of(finder.blocks()[0]).data, data) << merged;
    // The XOR's choice among many readings: likely, not sure.
    EXPECT_EQ(finder.blocks()[0].checksum, Checksum::Likely) << merged;
    EXPECT_EQ(finder.blocks()[0].changed_doubts, 1u) << merged;
  }
}

// Two doubtful bits at the same place of two bytes: either read otherwise makes the XOR hold,
// so the checksum cannot tell which was misread, and the block stays failed. With the second
// read surely, the first is repaired.
TEST(BlockFinder, ARepairTheChecksumCannotChooseIsNotMade) {
  const Bytes data = testing::spectrum_block(0xFF, Bytes{0x00, 0x08, 0x08});
  const auto bit = [&](std::size_t i) { return (data[i / 8] >> (7 - i % 8)) & 1; };
  const std::size_t misread = 8 + 4, doubtful = 16 + 4;  // bit 3 of the first two data bytes
  ASSERT_TRUE(!bit(misread) && bit(doubtful));
  for (const bool second_doubt : {true, false}) {
    BlockFinder finder(Platform::ZXSpectrum, 44100);
    PulseFeed feed(finder);
    feed.lead_in();
    for (std::size_t i = 0; i < data.size() * 8; ++i) {
      // A zero a little long enough to read as a one, and a one only just a one.
      double length = bit(i) ? 1710 : 855;
      if (i == misread) length = 1330;
      if (i == doubtful && second_doubt) length = 1310;
      feed.pulse(length);
      feed.pulse(length);
    }
    feed.pause_ms(500);
    finder.finish();
    ASSERT_EQ(finder.blocks().size(), 1u);
    const FoundBlock& block = finder.blocks()[0];
    EXPECT_EQ(block.checksum, second_doubt ? Checksum::Failed : Checksum::Likely) << second_doubt;
    EXPECT_EQ(block.changed_doubts, second_doubt ? 0u : 1u) << second_doubt;
    if (!second_doubt) {
      EXPECT_EQ(data_of(block).data, data);
    }
  }
}

// A band limit smears the short sync pulses into the first data pulse, and the first bit is
// lost; or a stray bit follows the last byte. A reading short of whole bytes is never ok by its
// XOR (which holds for half of them): a lost first bit is put back when only one way passes
// and opens with a flag the ROM writes, ok when the sync as read had room for it.
TEST(BlockFinder, AReadingShortOfWholeBytesIsOkOnlyWithItsFirstBitPutBack) {
  const Bytes header =
      testing::spectrum_block(0x00, testing::spectrum_header_body(3, "ulf2.c", 3383, 50000, 0));
  const Bytes body = testing::spectrum_block(0xFF, Bytes{0x11, 0x22, 0x33});
  const Bytes no_flag = testing::spectrum_block(0x42, Bytes{0x11, 0x22, 0x33});
  const struct {
    const char* name;
    const Bytes& data;
    bool smeared_sync;  // the sync pulses and the first data pulse sound as one
    bool first_lost;    // the first bit sounds not at all after a sync as written
    bool stray_zero;    // a zero bit after the last byte
    Checksum checksum;
  } cases[] = {
      {"header's first zero in the sync", header, true, false, false, Checksum::Ok},
      {"data's first one in the sync", body, true, false, false, Checksum::Ok},
      // Found by the pulses' lengths, but with no ROM flag to bear it out.
      {"a flag no ROM block has", no_flag, true, false, false, Checksum::Likely},
      // Nothing shows where the bit went: the XOR's choice.
      {"header's first zero lost", header, false, true, false, Checksum::Likely},
      {"a stray zero after the last byte", body, false, false, true, Checksum::Failed},
  };
  for (const auto& c : cases) {
    const auto bit = [&](std::size_t i) { return (c.data[i / 8] >> (7 - i % 8)) & 1; };
    BlockFinder finder(Platform::ZXSpectrum, 44100);
    PulseFeed feed(finder);
    for (int i = 0; i < 3223; ++i) feed.pulse(2168);
    const double first = bit(0) ? 1710 : 855;
    if (c.smeared_sync) {
      // The smear moves the edge before it too.
      feed.pulse(2168 - 300);
      feed.pulse(667 + 735 + first + 300);
    } else {
      feed.pulse(667);
      feed.pulse(735);
      if (!c.first_lost) feed.pulse(first);
    }
    if (!c.first_lost) feed.pulse(first);
    for (std::size_t i = 1; i < c.data.size() * 8; ++i) {
      feed.pulse(bit(i) ? 1710 : 855);
      feed.pulse(bit(i) ? 1710 : 855);
    }
    if (c.stray_zero) {
      feed.pulse(855);
      feed.pulse(855);
    }
    feed.pause_ms(500);
    finder.finish();
    ASSERT_EQ(finder.blocks().size(), 1u) << c.name;
    const FoundBlock& block = finder.blocks()[0];
    EXPECT_EQ(block.checksum, c.checksum) << c.name;
    if (c.checksum != Checksum::Failed) {
      EXPECT_EQ(data_of(block).data, c.data) << c.name;
      EXPECT_TRUE(data_of(block).standard) << c.name;
      EXPECT_GT(block.changed_doubts, 0u) << c.name;  // the bits put back are told
    }
  }
}

// As a noisy band-limited recording gives it: the sync pulses and the first data pulse sound
// as one, and the one bits after it, noise making every other pulse long, pass for pilot
// pulses. The pilot's end is found again where the pulses' lengths put it.
TEST(BlockFinder, OneBitsTakenForPilotAfterASwallowedSyncGoBackToTheData) {
  const Bytes body = testing::spectrum_block(0xFF, Bytes{0x11, 0x22, 0x33, 0x44});
  const auto bit = [&](std::size_t i) { return (body[i / 8] >> (7 - i % 8)) & 1; };
  BlockFinder finder(Platform::ZXSpectrum, 44100);
  PulseFeed feed(finder);
  for (int i = 0; i < 3223; ++i) feed.pulse(2168);
  feed.pulse(667 + 735 + 1710);
  feed.pulse(1710);
  for (std::size_t i = 1; i < body.size() * 8; ++i) {
    const double length = bit(i) ? 1710 : 855;
    // The flag's ones: long enough, every other pulse, to pass for pilot.
    const double wobble = i < 8 ? 0.1 * length : 0;
    feed.pulse(length + wobble);
    feed.pulse(length - wobble);
  }
  feed.pause_ms(500);
  finder.finish();
  ASSERT_EQ(finder.blocks().size(), 1u);
  const FoundBlock& block = finder.blocks()[0];
  EXPECT_EQ(data_of(block).data, body);
  EXPECT_TRUE(data_of(block).standard);
  EXPECT_EQ(block.checksum, Checksum::Ok);  // the stretch held the bit, and a ROM flag opens
  EXPECT_EQ(block.pilot_pulses, 3223u);
}

TEST(BlockFinder, WhatDoesNotDecodeIsKeptRawAndQuietNoiseIsAPause) {
  BlockFinder finder(Platform::ZXSpectrum, 44100);
  PulseFeed feed(finder);
  const Bytes data = testing::spectrum_block(0xFF, Bytes{7, 7, 7});
  feed.block(data);
  feed.pause_ms(200);
  // Loud pulses of no pattern: a loader this decoder does not know.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> length(300, 3000);
  for (int i = 0; i < 500; ++i) feed.pulse(length(random));
  feed.pause_ms(300, false);
  // Quiet hiss: a few weak pulses in a pause.
  for (int i = 0; i < 40; ++i) feed.pulse(length(random), 0.05f);
  feed.pause_ms(300, false);
  feed.block(data);
  feed.pause_ms(1000);
  finder.finish();
  ASSERT_EQ(finder.blocks().size(), 3u);
  EXPECT_FALSE(finder.blocks()[0].raw());
  ASSERT_TRUE(finder.blocks()[1].raw());
  const auto& stretch = std::get<PulsesImage>(finder.blocks()[1].image);
  EXPECT_EQ(stretch.pulses.size(), 500u);
  EXPECT_EQ(data_of(finder.blocks()[0]).pause_ms, 200);
  EXPECT_NEAR(stretch.pause_ms, 300 + 300 + 40 * 1650 / 3500, 60);
  EXPECT_EQ(data_of(finder.blocks()[2]).data, data);
}

TEST(BlockFinder, ARecordingCutAtBothEndsLosesNoBlock) {
  const Bytes data = testing::spectrum_block(0xFF, Bytes{1, 2, 3, 0x81});
  BlockFinder finder(Platform::ZXSpectrum, 44100);
  PulseFeed feed(finder);
  feed.pulse(900);  // the end of a pilot pulse the recording started in
  feed.block(data, {.pilot_pulses = 300}, 1.0, true);
  finder.finish();
  ASSERT_EQ(finder.blocks().size(), 1u);
  EXPECT_EQ(data_of(finder.blocks()[0]).data, data);
}

TEST(BlockFinder, APilotWithoutDataIsKeptRaw) {
  BlockFinder finder(Platform::ZXSpectrum, 44100);
  PulseFeed feed(finder);
  for (int i = 0; i < 1000; ++i) feed.pulse(2168);
  feed.pause_ms(100);
  finder.finish();
  ASSERT_EQ(finder.blocks().size(), 1u);
  EXPECT_TRUE(finder.blocks()[0].raw());
}

}  // namespace
}  // namespace zarvel
