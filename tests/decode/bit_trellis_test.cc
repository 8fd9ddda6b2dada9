#include "decode/bit_trellis.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarvel {
namespace {

constexpr double kZero = 11, kOne = 22;  // pulse lengths, in samples
constexpr double kStart = 20;

struct Signal {
  std::vector<float> samples;
  std::vector<double> bit_edges;  // where each bit starts, and where the last ends
};

struct Shape {
  double noise = 0;
  double jitter = 0;  // each pulse this many samples longer or shorter, at random
  double drift = 0;   // the bits' pulses longer by this share at the end than at the start
  double smear = 0;   // a one-pole low-pass: short pulses come out weaker
  std::size_t pilot_pulses = 0;
  double pilot = 27, sync1 = 8, sync2 = 9;
};

// Pulses as a filtered tape signal holds them, alternately high and low from high: a pilot
// and a sync when asked, then two equal pulses a bit, then quiet.
Signal make_signal(const std::vector<bool>& bits, const Shape& shape) {
  std::vector<double> pulses;
  for (std::size_t i = 0; i < shape.pilot_pulses; ++i) pulses.push_back(shape.pilot);
  if (shape.pilot_pulses > 0) {
    pulses.push_back(shape.sync1);
    pulses.push_back(shape.sync2);
  }
  const std::size_t first_bit = pulses.size();
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const double speed =
        1 + shape.drift * static_cast<double>(i) / static_cast<double>(bits.size());
    pulses.insert(pulses.end(), 2, (bits[i] ? kOne : kZero) * speed);
  }
  std::mt19937 random(7);
  std::normal_distribution<double> hiss(0.0, shape.noise);
  std::uniform_real_distribution<double> wobble(-shape.jitter, shape.jitter);
  Signal out;
  out.samples.assign(static_cast<std::size_t>(kStart), 0.0f);
  double at = kStart, level = 0;
  for (std::size_t i = 0; i < pulses.size(); ++i) {
    if (i >= first_bit && (i - first_bit) % 2 == 0) out.bit_edges.push_back(at);
    at += pulses[i] + (i >= first_bit ? wobble(random) : 0.0);
    const double high = i % 2 == 0 ? 0.5 : -0.5;
    while (static_cast<double>(out.samples.size()) < at) {
      level += (high - level) * (1 - shape.smear);
      out.samples.push_back(static_cast<float>(level + hiss(random)));
    }
  }
  out.bit_edges.push_back(at);
  for (int i = 0; i < 4000; ++i) {
    level *= shape.smear;
    out.samples.push_back(static_cast<float>(level + hiss(random)));
  }
  return out;
}

std::vector<bool> pattern(std::size_t count) {
  std::vector<bool> bits;
  std::mt19937 random(3);
  for (std::size_t i = 0; i < count; ++i) bits.push_back(random() & 1);
  return bits;
}

// Where two readings first differ, for a failure's message.
std::string first_difference(const std::vector<bool>& got, const std::vector<bool>& want) {
  const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first;
  return "first differs at bit " + std::to_string(at - got.begin()) + " of " +
         std::to_string(got.size()) + " read, " + std::to_string(want.size()) + " written";
}

BitTrellis::Lead lead_of(const Shape& shape) {
  if (shape.pilot_pulses == 0) return {};
  return {.pilot = shape.pilot,
          .shortest_sync = 0.2 * shape.pilot,
          .longest_sync = 0.65 * shape.pilot,
          .until = static_cast<double>(shape.pilot_pulses) * shape.pilot + 8 * 2 * kOne};
}

// Feeds the signal a piece at a time, as the decoder does, started where the bits (or the
// pilot, with one) start; gives what it read up to `end`.
std::vector<bool> read(const Signal& signal, const Shape& shape, double zero, double one,
                       double weight, double end, bool* stopped = nullptr) {
  SampleHistory history(44100);
  BitTrellis trellis;
  const double start = shape.pilot_pulses > 0 ? kStart : signal.bit_edges.front();
  trellis.start(start, true, zero, one, lead_of(shape), weight);
  for (const float sample : signal.samples) {
    history.push(sample);
    if (history.size() % 256 == 0) trellis.advance(history);
  }
  trellis.advance(history);
  if (stopped) *stopped = !trellis.running();
  return trellis.bits_until(end).value_or(std::vector<bool>{});
}

// Each bit is fitted to the signal as a sequence: noise, edges moved about, a tape slowing
// down (the lengths follow it), a band limit that leaves zeros weaker, a block long enough to pass
// through its memory many times over, and a pilot and sync before the bits whose end it finds
// itself, even where the first bits are ones, which noise may make pass for pilot.
TEST(BitTrellis, ReadsTheBitsAsASequence) {
  struct Case {
    const char* name;
    Shape shape;
    std::size_t bits = 600;
    bool ones_first = false;
  };
  const Case cases[] = {
      {.name = "clean", .shape = {}},
      {.name = "noise", .shape = {.noise = 0.3}},
      {.name = "edges moved", .shape = {.noise = 0.1, .jitter = 2}},
      {.name = "slowing down by 8 %", .shape = {.noise = 0.1, .drift = 0.08}, .bits = 3000},
      {.name = "band limit", .shape = {.noise = 0.1, .smear = 0.6}},
      {.name = "long", .shape = {.noise = 0.2}, .bits = 12000},
      {.name = "after a pilot", .shape = {.noise = 0.2, .pilot_pulses = 40}},
      {.name = "ones after a pilot",
       .shape = {.noise = 0.25, .pilot_pulses = 40},
       .ones_first = true},
  };
  for (const Case& c : cases) {
    std::vector<bool> bits = pattern(c.bits);
    if (c.ones_first) std::fill_n(bits.begin(), 8, true);
    const Signal signal = make_signal(bits, c.shape);
    for (const double weight : {0.0, 0.5}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", level weight " << weight);
      bool stopped = false;
      const std::vector<bool> got =
          read(signal, c.shape, kZero, kOne, weight, signal.bit_edges.back(), &stopped);
      EXPECT_EQ(got, bits) << first_difference(got, bits);
      EXPECT_TRUE(stopped) << "the quiet after the block";
    }
  }
}

// Where the edges' reading ended the block is only near its end: a bit early (the last bit
// taken for the closing edge) or some bits late (noise after it taken for bits). The bits are
// those that sound, up to a bit after it; nothing when the end is further back than the
// reading remembers.
TEST(BitTrellis, CutsTheBitsWhereTheBlockEnds) {
  const std::vector<bool> bits = pattern(700);
  const Shape shape{.noise = 0.1};
  const Signal signal = make_signal(bits, shape);
  const std::vector<double>& edges = signal.bit_edges;
  struct Case {
    const char* name;
    double end;
    std::size_t bits;
  };
  const Case cases[] = {
      {"at the end", edges.back(), 700},
      {"a bit early", edges[699], 700},
      {"three bits late", edges.back() + 3 * 2 * kZero, 700},
      {"well inside", edges[690], 690},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<bool> got = read(signal, shape, kZero, kOne, 0.0, c.end);
    const std::vector<bool> want(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(c.bits));
    EXPECT_EQ(got, want) << first_difference(got, want);
  }
  EXPECT_TRUE(read(signal, shape, kZero, kOne, 0.0, edges[100]).empty());
}

// Bits hundreds of thousands of samples long, as a recording declaring a rate of gigahertz
// gives, are not read: their reading would hold gigabytes.
TEST(BitTrellis, DoesNotReadBitsLongerThanItKeeps) {
  BitTrellis trellis;
  trellis.start(0, true, 4e5, 8e5, {}, 0.0);
  EXPECT_FALSE(trellis.running());
}

}  // namespace
}  // namespace zarvel
