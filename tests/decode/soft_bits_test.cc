#include "decode/soft_bits.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace zarvel {
namespace {

// Bits as a filtered tape signal would hold them, two equal pulses each, first high, in
// samples (a zero's pulse `zero` long, a one's `one`), noise added; `edges` gets where each
// pulse starts.
std::vector<float> bit_signal(const std::vector<bool>& bits, double zero, double one, double noise,
                              std::vector<double>& edges, double start = 20) {
  std::vector<float> out(static_cast<std::size_t>(start), 0.0f);
  std::mt19937 random(7);
  std::normal_distribution<double> hiss(0.0, noise);
  double at = start;
  for (const bool bit : bits) {
    for (int half = 0; half < 2; ++half) {
      edges.push_back(at);
      at += bit ? one : zero;
      while (static_cast<double>(out.size()) < at) {
        out.push_back(static_cast<float>((half == 0 ? 0.5 : -0.5) + hiss(random)));
      }
    }
  }
  edges.push_back(at);
  out.resize(out.size() + 2000, 0.0f);  // quiet after the block
  return out;
}

std::vector<bool> pattern(std::size_t count) {
  std::vector<bool> bits;
  std::mt19937 random(3);
  for (std::size_t i = 0; i < count; ++i) bits.push_back(random() & 1);
  return bits;
}

struct Reading {
  std::vector<bool> bits;
  bool stopped = false;
};

// Feeds the signal a piece at a time, as the decoder does, with `edges` as the edge reader
// would give them.
Reading read(const std::vector<float>& signal, const std::vector<double>& edges, double zero,
             double one) {
  SampleHistory history(44100);
  SoftBits soft;
  soft.start(edges.front(), true, zero, one);
  std::size_t next_edge = 0;
  for (const float sample : signal) {
    history.push(sample);
    // An edge reaches the reading a few samples after its time.
    while (next_edge < edges.size() && edges[next_edge] + 4 < static_cast<double>(history.size())) {
      soft.edge(edges[next_edge++]);
    }
    if (history.size() % 64 == 0) soft.advance(history);
  }
  soft.advance(history);
  return {.bits = soft.bits_until(edges.back()).value_or(std::vector<bool>{}),
          .stopped = !soft.running()};
}

// The reading keeps its place through what breaks a reading of edges: edges that noise made
// inside a pulse, edges it hid, and lengths a tenth off those it was started with.
TEST(SoftBits, ReadsTheBitsThroughNoiseAndEdgesAddedOrLost) {
  const std::vector<bool> bits = pattern(600);
  struct Case {
    const char* name;
    double noise = 0;
    bool extra_edges = false;
    bool lost_edges = false;
    double started_off = 1.0;  // the lengths it is given against the signal's
  };
  const Case cases[] = {
      {.name = "clean"},
      {.name = "noise", .noise = 0.25},
      {.name = "edges made by noise", .noise = 0.1, .extra_edges = true},
      {.name = "edges lost", .noise = 0.1, .lost_edges = true},
      {.name = "started 8 % short", .noise = 0.1, .started_off = 0.92},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> edges;
    const std::vector<float> signal = bit_signal(bits, 11, 22, c.noise, edges);
    std::vector<double> given;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (c.lost_edges && i % 37 == 5) continue;
      given.push_back(edges[i]);
      if (c.extra_edges && i % 29 == 3) given.push_back(edges[i] + 5);
    }
    const Reading reading = read(signal, given, 11 * c.started_off, 22 * c.started_off);
    EXPECT_EQ(reading.bits, bits);
    EXPECT_TRUE(reading.stopped) << "the quiet after the block";
  }
}

// The bits are cut where the block ended; what the reading read past that (the signal of
// what follows) is not given, nor anything when the end is further back than it remembers.
TEST(SoftBits, GivesTheBitsUpToTheBlocksEnd) {
  const std::vector<bool> bits = pattern(700);
  std::vector<double> edges;
  const std::vector<float> signal = bit_signal(bits, 11, 22, 0.05, edges);
  SampleHistory history(44100);
  SoftBits soft;
  soft.start(edges.front(), true, 11, 22);
  for (const double edge : edges) soft.edge(edge);
  for (const float sample : signal) history.push(sample);
  soft.advance(history);
  const auto all = soft.bits_until(edges.back());
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, bits);
  // Up to a bit more than the edges' reading saw, which may take the last for a closing edge.
  const auto some = soft.bits_until(edges[2 * 690]);
  ASSERT_TRUE(some);
  EXPECT_GE(some->size(), 690u);
  EXPECT_LE(some->size(), 692u);
  EXPECT_TRUE(std::equal(some->begin(), some->end(), bits.begin()));
  EXPECT_FALSE(soft.bits_until(edges[2 * 100]));
}

}  // namespace
}  // namespace zarvel
