#include "decode/block_finder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "cpc/cpc.h"
#include "cpc/crc_reader.h"
#include "decode/bit_doubts.h"

namespace zarvel {
namespace {

// A pilot pulse may stray this far from the pilot's running mean (noise, wow) while a pilot
// is looked for; once found, its pulses hold closer, so that a ROM one bit (0.79 of a pilot
// pulse) is not taken for one.
constexpr double kPilotTolerance = 0.25;
constexpr double kPilotFit = 0.15;
// Sync pulses are shorter than this share of a pilot pulse (the ROM's a third, CPC loaders'
// from a third to two thirds).
constexpr double kSyncMost = 0.75;
// A stretch is kept raw when it holds this many pulses as strong as the blocks around it.
constexpr std::size_t kMinRawPulses = 16;
constexpr double kStrong = 0.5;  // of the reference level
// Gaps longer than this many pulses are classified in parts, so memory stays bounded.
constexpr std::size_t kMaxGapPulses = 1 << 18;
// The doubtful bits of a block whose checksum fails that are tried read otherwise, one or two
// at a time: few, as each try reads the block's bytes again, and the checksum, one byte
// wide on the Spectrum, would sooner or later pass a wrong reading.
constexpr std::size_t kMostDoubts = 8;
// The bits whose edges show the bit lengths before the signal's reading starts.
constexpr std::size_t kLearnBits = 24;

std::uint16_t t_states_field(double t_states) {
  return static_cast<std::uint16_t>(std::clamp(std::lround(t_states), 1L, 65535L));
}

bool near(double value, double expected, double tolerance) {
  return std::fabs(value - expected) <= tolerance * expected;
}

Checksum spectrum_checksum(std::span<const std::uint8_t> data) {
  std::uint8_t x = 0;
  for (const std::uint8_t byte : data) x ^= byte;
  return x == 0 && !data.empty() ? Checksum::Ok : Checksum::Failed;
}

// Every whole 256-byte segment after the sync byte, each with its CRC; the trailer and any
// stray bits after the last segment are not checked. More than a trailer after them is a
// segment cut short: a record that ends early, whose whole segments alone prove nothing.
Checksum cpc_checksum(std::span<const std::uint8_t> data) {
  constexpr std::size_t kSegment = CrcReader::kSegmentSize + 2;
  constexpr std::size_t kMostAfter = 5;  // the trailer's four bytes, and stray bits
  if (data.size() < 1 + kSegment) return Checksum::Failed;
  const std::size_t segments = (data.size() - 1) / kSegment;
  if (data.size() - 1 - segments * kSegment > kMostAfter) return Checksum::Failed;
  CrcReader reader(data.subspan(1, segments * kSegment));
  std::vector<std::uint8_t> bytes(segments * CrcReader::kSegmentSize);
  return reader.read(bytes) ? Checksum::Ok : Checksum::Failed;
}

// Bits, first to last, into bytes from the top bit down; the last byte filled from the top.
std::vector<std::uint8_t> pack_bits(const std::vector<bool>& bits) {
  std::vector<std::uint8_t> bytes((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  }
  return bytes;
}

// Whether segment `k` of a CPC record's bytes (the sync byte first) holds its CRC.
bool segment_holds(std::span<const std::uint8_t> data, std::size_t k) {
  constexpr std::size_t kSegment = CrcReader::kSegmentSize + 2;
  const std::size_t at = 1 + k * kSegment;
  if (at + kSegment > data.size()) return false;
  const std::uint16_t stored = static_cast<std::uint16_t>(data[at + CrcReader::kSegmentSize] << 8 |
                                                          data[at + CrcReader::kSegmentSize + 1]);
  return cpc_crc(data.subspan(at, CrcReader::kSegmentSize)) == stored;
}

// The bits with a doubtful reading read the other way; false where they no longer read so.
bool read_otherwise(std::vector<bool>& bits, const BitTrellis::Doubt& doubt) {
  const auto at = bits.begin() + static_cast<std::ptrdiff_t>(doubt.bit);
  if (doubt.ones_as_zeros) {
    if (doubt.bit >= bits.size() || !bits[doubt.bit]) return false;
    bits[doubt.bit] = false;
    bits.insert(at + 1, false);
  } else {
    if (doubt.bit + 1 >= bits.size() || bits[doubt.bit] || bits[doubt.bit + 1]) return false;
    bits[doubt.bit] = true;
    bits.erase(at + 1);
  }
  return true;
}

// A CPC reading of the signal whose CRCs fail, mended at its doubtful bits: the first segment
// that fails is tried with each of its few most doubtful readings changed, then with each two
// of them, the first that makes it hold is taken, and so on. Nullopt when some segment holds
// with none. `mended` counts the changes.
std::optional<std::vector<bool>> mend_segments(std::vector<bool> bits,
                                               std::vector<BitTrellis::Doubt> doubts,
                                               std::size_t* mended) {
  constexpr std::size_t kSegmentBits = 8 * (CrcReader::kSegmentSize + 2);
  // 8 and 28 tries a segment: a wrong one passes its CRC one time in 65536 a try.
  constexpr std::size_t kTried = 8, kMostMended = 8;
  *mended = 0;
  while (*mended <= kMostMended) {
    const std::vector<std::uint8_t> data = pack_bits(bits);
    if (cpc_checksum(data) == Checksum::Ok) return bits;
    std::size_t k = 0;
    while (segment_holds(data, k)) ++k;
    const std::size_t from = 8 + k * kSegmentBits, to = from + kSegmentBits;
    if (to > bits.size()) return std::nullopt;  // the record ends inside it
    std::vector<std::size_t> tried;
    for (std::size_t i = 0; i < doubts.size(); ++i) {
      if (doubts[i].bit >= from && doubts[i].bit < to) tried.push_back(i);
    }
    std::sort(tried.begin(), tried.end(),
              [&](std::size_t a, std::size_t b) { return doubts[a].margin < doubts[b].margin; });
    tried.resize(std::min(tried.size(), kTried));
    // Later bits first, so the earlier's place stays.
    std::vector<std::vector<std::size_t>> choices;
    for (const std::size_t i : tried) choices.push_back({i});
    for (std::size_t x = 0; x < tried.size(); ++x) {
      for (std::size_t y = x + 1; y < tried.size(); ++y) {
        choices.push_back(doubts[tried[x]].bit > doubts[tried[y]].bit
                              ? std::vector<std::size_t>{tried[x], tried[y]}
                              : std::vector<std::size_t>{tried[y], tried[x]});
      }
    }
    bool held = false;
    for (const std::vector<std::size_t>& choice : choices) {
      std::vector<bool> changed = bits;
      bool read = true;
      for (const std::size_t i : choice) read = read && read_otherwise(changed, doubts[i]);
      if (!read || !segment_holds(pack_bits(changed), k)) continue;
      bits = std::move(changed);
      for (const std::size_t i : choice) {
        const BitTrellis::Doubt done = doubts[i];
        for (BitTrellis::Doubt& later : doubts) {
          if (later.bit > done.bit) later.bit = done.ones_as_zeros ? later.bit + 1 : later.bit - 1;
        }
        doubts[i].margin = std::numeric_limits<float>::max();  // read otherwise already
        doubts[i].bit = bits.size();
      }
      *mended += choice.size();
      held = true;
      break;
    }
    if (!held) return std::nullopt;
  }
  return std::nullopt;
}

// A Spectrum block with bits short of a whole last byte has lost or gained some: its XOR,
// which holds for half of such readings, says nothing then.
Checksum block_checksum(Platform platform, const std::vector<bool>& bits) {
  if (platform == Platform::AmstradCPC) return cpc_checksum(pack_bits(bits));
  if (bits.size() % 8 != 0) return Checksum::Failed;
  return spectrum_checksum(pack_bits(bits));
}

// A CPC record ends in a trailer of ones, four bytes that carry nothing; its last bits are
// those a recording smears into the pause. Read short but as ones only, after segments whose
// CRCs hold, it is the ROM's trailer whole; read a few bits long, those are the closing
// edge's. Gives the record's bits.
std::size_t whole_trailer(std::vector<std::uint8_t>& data, std::size_t bits) {
  constexpr std::size_t kSegment = CrcReader::kSegmentSize + 2, kTrailerBits = 32;
  const std::size_t checked = 8 * (1 + (bits / 8 - 1) / kSegment * kSegment);
  bool ones = bits - checked < kTrailerBits + 8;
  for (std::size_t i = checked; i < std::min(bits, checked + kTrailerBits) && ones; ++i) {
    ones = (data[i / 8] >> (7 - i % 8)) & 1;
  }
  if (!ones || bits <= checked) return bits;
  data.assign(data.begin(),
              data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), checked / 8)));
  data.resize(checked / 8 + kTrailerBits / 8, 0xFF);
  return checked + kTrailerBits;
}

struct BitClasses {
  double threshold = 0;
  double centres[2] = {0, 0};
  bool both = false;  // two classes found, not one
};

// Two classes of bit, split where the lengths of its pairs divide; with one class only, the
// pilot says which (the ROM's and the CPC's zero bits last less than 1.2 pilot pulses, their
// ones more).
BitClasses bit_classes(const std::vector<float>& pairs, double pilot) {
  BitClasses classes;
  classes.threshold = 1.2 * pilot;
  if (pairs.empty()) return classes;
  const auto [low, high] = std::minmax_element(pairs.begin(), pairs.end());
  classes.centres[0] = *low;
  classes.centres[1] = *high;
  if (*high <= 1.4 * *low) return classes;
  classes.both = true;
  double threshold = (*low + *high) / 2;
  for (int round = 0; round < 8; ++round) {
    double sums[2] = {0, 0};
    std::size_t counts[2] = {0, 0};
    for (const float pair : pairs) {
      const int one = pair >= threshold ? 1 : 0;
      sums[one] += pair;
      ++counts[one];
    }
    if (counts[0] == 0 || counts[1] == 0) break;
    classes.centres[0] = sums[0] / counts[0];
    classes.centres[1] = sums[1] / counts[1];
    threshold = (classes.centres[0] + classes.centres[1]) / 2;
  }
  classes.threshold = threshold;
  return classes;
}

}  // namespace

const char* checksum_name(Checksum checksum) {
  switch (checksum) {
    case Checksum::Ok:
      return "ok";
    case Checksum::Failed:
      return "failed";
    case Checksum::Likely:
      break;
  }
  return "likely";
}

BlockFinder::BlockFinder(Platform platform, std::uint32_t sample_rate, const SampleHistory* history)
    : platform_(platform),
      sample_rate_(sample_rate),
      history_(history),
      level_weights_(platform == Platform::AmstradCPC ? std::vector<double>{0.0, 0.5}
                                                      : std::vector<double>{0.0}),
      readings_(level_weights_.size()) {}

const char* BlockFinder::state_name() const {
  switch (state_) {
    case State::Search:
      return "searching";
    case State::Pilot:
      return "pilot";
    case State::Data:
      break;
  }
  return "data";
}

void BlockFinder::push(const Pulse& pulse) {
  switch (state_) {
    case State::Search:
      search(pulse);
      break;
    case State::Pilot:
      pilot(pulse);
      break;
    case State::Data:
      data(pulse);
      break;
  }
}

void BlockFinder::search(const Pulse& pulse) {
  gap_.push_back(pulse);
  if (watching_) advance();
  const double t = pulse.t_states;
  const bool in_range = t >= kMinPilot && t <= kMaxPilot && !pulse.unterminated;
  if (run_count_ > 0 && in_range && near(t, run_mean_, kPilotTolerance)) {
    ++run_count_;
    run_misses_ = 0;
    run_mean_ += (t - run_mean_) / static_cast<double>(std::min<std::size_t>(run_count_, 64));
  } else if (run_count_ >= 16 && ++run_misses_ <= 2) {
    // A pulse or two that noise has moved an edge of: the run goes on.
    ++run_count_;
  } else if (in_range) {
    run_misses_ = 0;
    run_start_ = gap_.size() - 1;
    run_count_ = 1;
    run_mean_ = t;
  } else {
    run_count_ = 0;
  }
  // While the signal's reading still hears the bits of a block that ended early, a run of
  // pulses as long as its zeros' is a run of zero bits in its data, not a pilot; on the CPC,
  // whose pilot is of ones and always follows a pause, so is a run as long as its ones'. (A
  // Spectrum pilot is a quarter longer than its ones, nearer than noise keeps them apart.)
  const bool heard_bits =
      watching_ && readings_[0].running() &&
      (near(run_mean_, watched_zero_, kPilotFit) ||
       (platform_ == Platform::AmstradCPC && near(run_mean_, watched_one_, kPilotFit)));
  if (run_count_ >= kMinPilotPulses && !heard_bits) {
    end_watch();
    block_.clear();
    block_.append(gap_, run_start_);
    pilot_count_ = block_.size();
    pilot_mean_ = run_mean_;
    pilot_sum_ = 0;
    peak_sum_ = 0;
    for (std::size_t i = run_start_; i < gap_.size(); ++i) {
      pilot_sum_ += gap_.t_states(i);
      peak_sum_ += gap_.peak(i);
    }
    flush_gap(run_start_, static_cast<float>(peak_sum_ / static_cast<double>(pilot_count_)));
    gap_.clear();
    run_count_ = 0;
    state_ = State::Pilot;
    return;
  }
  if (gap_.size() > kMaxGapPulses) {
    end_watch();
    const std::size_t keep_from = run_count_ > 0 ? run_start_ : gap_.size();
    flush_gap(keep_from, 0);
    gap_.erase_front(keep_from);
    run_start_ = 0;
  }
}

void BlockFinder::pilot(const Pulse& pulse) {
  const double t = pulse.t_states;
  // Noise that moves one edge makes one pulse short and the next long; together they still
  // last as many pilot pulses.
  double together = t;
  for (const Pulse& odd : held_) together += odd.t_states;
  const double count = static_cast<double>(held_.size() + 1);
  const bool fits = near(t, pilot_mean_, kPilotFit) ||
                    (!held_.empty() && near(together, count * pilot_mean_, kPilotFit / count));
  // Two short pulses and then one as long as a pilot pulse are the sync and a one bit of a
  // loader whose ones last as long as its pilot pulses: the data has begun.
  const bool sync_then_one = held_.size() == 2 && near(t, pilot_mean_, kPilotFit) &&
                             held_[0].t_states < kSyncMost * pilot_mean_ &&
                             held_[1].t_states < kSyncMost * pilot_mean_;
  if (fits && !sync_then_one && !pulse.unterminated) {
    // One or two odd pulses inside the pilot were noise: they stay in it.
    for (const Pulse& odd : held_) {
      block_.push_back(odd);
      ++pilot_count_;
      pilot_sum_ += odd.t_states;
      peak_sum_ += odd.peak;
    }
    held_.clear();
    block_.push_back(pulse);
    ++pilot_count_;
    pilot_sum_ += t;
    peak_sum_ += pulse.peak;
    pilot_mean_ += (t - pilot_mean_) / 64.0;  // follows a tape whose speed wavers
    return;
  }
  // The sync pulses: short ones, or, where a band limit has smeared the first into the last
  // pilot pulse, a longer one. Which pulses were sync is settled once the bits are known.
  if (t > 0.1 * pilot_mean_ && t < 2.0 * pilot_mean_ && !pulse.unterminated) {
    held_.push_back(pulse);
    if (held_.size() < 3 && !sync_then_one) return;
    block_.append(held_.begin(), held_.end());
    held_.clear();
    pilot_again_ = 0;
    state_ = State::Data;
    return;
  }
  block_.append(held_.begin(), held_.end());
  held_.clear();
  abandon(pulse);
}

void BlockFinder::data(const Pulse& pulse) {
  const double t = pulse.t_states;
  const std::size_t after_pilot = block_.size() - pilot_count_;
  if (pulse.unterminated && after_pilot % 2 == 1) {
    // The recording ends inside the last bit's second pulse: it is taken as long as the first.
    // A longer one is the quiet after a closing pulse.
    const double partner = block_.t_states(block_.size() - 1);
    if (t >= 0.5 * partner && t <= 1.3 * partner) {
      Pulse closed = pulse;
      closed.t_states = partner;
      block_.push_back(closed);
    }
    end_block();
    return;
  }
  const double longest = after_pilot < 3 ? 2.0 : 1.35;
  const bool fits = t > 0.1 * pilot_mean_ && t < longest * pilot_mean_ && !pulse.unterminated;
  if (long_pulse_) {
    // A long pulse inside the bits: two pulses whose edge noise hid, when bits go on after it
    // (it becomes two halves, which keeps the bits paired); the block's end when they do not.
    const Pulse merged = *long_pulse_;
    long_pulse_.reset();
    if (!fits) {
      end_block();
      Pulse quiet = merged;
      quiet.peak = 0;
      search(quiet);
      search(pulse);
      return;
    }
    Pulse half = merged;
    half.t_states /= 2;
    block_.push_back(half);
    half.start += half.t_states;
    half.high = !half.high;
    block_.push_back(half);
  } else if (!fits && after_pilot >= 3 && !pulse.unterminated && t < 2.2 * pilot_mean_) {
    long_pulse_ = pulse;
    return;
  }
  if (fits) {
    block_.push_back(pulse);
    if (!readings_started_ && block_.size() - pilot_count_ >= 2 + 2 * kLearnBits) {
      start_readings();
    }
    advance();
    // Pilot pulses again right after its end: noise had broken the pilot, which goes on.
    pilot_again_ = near(t, pilot_mean_, kPilotFit) ? pilot_again_ + 1 : 0;
    if (pilot_again_ >= 8 && after_pilot < 16) {
      for (std::size_t i = pilot_count_; i < block_.size(); ++i) {
        pilot_sum_ += block_.t_states(i);
        peak_sum_ += block_.peak(i);
      }
      pilot_count_ = block_.size();
      pilot_again_ = 0;
      reset_readings();
      state_ = State::Pilot;
    }
    return;
  }
  const bool decoded = end_block();
  // The pulse that ended the block starts the gap after it; after a decoded block it is the
  // level that closes the last bit, part of the pause rather than a signal of its own.
  Pulse closing = pulse;
  if (decoded) closing.peak = 0;
  search(closing);
}

void BlockFinder::abandon(const Pulse& pulse) {
  reset_readings();
  state_ = State::Search;
  std::swap(gap_, block_);
  block_.clear();
  run_count_ = 0;
  search(pulse);
}

namespace {

// How unequal the two pulses of each bit are, on average over the first bits from `first`: a
// bit's pulses are equal, so the right start gives the least.
double pair_mismatch(const PulseStore& pulses, std::size_t first) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t i = first; i + 1 < pulses.size() && count < 64; i += 2, ++count) {
    const double a = pulses.t_states(i), b = pulses.t_states(i + 1);
    sum += std::fabs(a - b) / (a + b);
  }
  return count ? sum / static_cast<double>(count) : 1.0;
}

// Two sync pulses after the pilot's `pilot` pulses, unless the bits pair up better after one,
// none or three.
std::size_t sync_pulses(const PulseStore& pulses, std::size_t pilot) {
  std::size_t sync = 2;
  double best = pair_mismatch(pulses, pilot + 2) - 0.02;
  for (const std::size_t other : {1, 0, 3}) {
    const double mismatch = pair_mismatch(pulses, pilot + other);
    if (mismatch < best) {
      best = mismatch;
      sync = other;
    }
  }
  return sync;
}

// Where a band limit and noise have moved the edges about the sync, its two short pulses may
// be smeared into the last pilot pulse or the first data pulse, and a noisy one bit may pass
// for pilot. The pilot's end is then found by the pulses' lengths around it: pilot pulses
// until `split.pilot`, a sync stretch lasting `sync` (with a pilot pulse it may have
// swallowed, and, with `split.first`, the first data pulse as well), bits of the classes
// `centres` from `split.data` on. Each pulse from `from` to `to` costs how far it is off, so
// that splits are compared over the same pulses.
constexpr double kNoFit = 1e9;
// A sync stretch further than this (in pilot pulses) from a sync's length is none.
constexpr double kMostSyncOff = 0.3;

struct PilotSplit {
  std::size_t pilot = 0, data = 0;
  double first = 0;  // the first data pulse's length, when the stretch's last pulse holds it
};

double split_cost(const PulseStore& pulses, std::size_t from, std::size_t to, PilotSplit& split,
                  bool holds_first, double pilot, double sync, const double centres[2]) {
  double cost = 0;
  for (std::size_t i = from; i < split.pilot; ++i) {
    // Noise moves a pilot pulse a tenth or so; a one bit's pulse is a fifth short.
    const double off = std::fabs(pulses.t_states(i) - pilot) / (0.15 * pilot);
    cost += std::min(1.0, off * off);
  }
  double stretch = 0;
  for (std::size_t i = split.pilot; i < split.data; ++i) stretch += pulses.t_states(i);
  const double spread = centres[1] - centres[0];
  const auto bit_cost = [&](double a, double b) {
    const double off = std::min(std::fabs(a + b - centres[0]), std::fabs(a + b - centres[1]));
    return std::min(1.0, off / spread) + std::fabs(a - b) / (a + b);
  };
  std::size_t bits_from = split.data;
  split.first = 0;
  if (holds_first) {
    if (split.data == split.pilot || split.data + 1 >= to) return kNoFit;
    // The first data pulse as long as its partner, the rest sync (and a pilot pulse).
    const double partner = pulses.t_states(split.data);
    const double rest = stretch - partner;
    const double off = std::min(std::fabs(rest - sync), std::fabs(rest - sync - pilot)) / pilot;
    if (off > kMostSyncOff) return kNoFit;
    cost += off;
    split.first = partner + std::clamp(rest - sync - (rest > sync + pilot / 2 ? pilot : 0.0),
                                       -partner / 2, partner / 2);
    // The pulse it is taken out of keeps some of the sync.
    if (split.first >= pulses.t_states(split.data - 1)) return kNoFit;
    cost += bit_cost(split.first, partner);
    bits_from = split.data + 1;
  } else {
    const double off =
        std::min(std::fabs(stretch - sync), std::fabs(stretch - sync - pilot)) / pilot;
    if (off > kMostSyncOff) return kNoFit;
    cost += off;
  }
  for (std::size_t i = bits_from; i + 1 < to; i += 2) {
    cost += bit_cost(pulses.t_states(i), pulses.t_states(i + 1));
  }
  return cost;
}

}  // namespace

void BlockFinder::start_readings() {
  readings_started_ = true;
  if (!history_) return;
  const std::size_t first = pilot_count_ + sync_pulses(block_, pilot_count_);
  std::vector<float> pairs;
  for (std::size_t i = first; i + 1 < block_.size(); i += 2) {
    pairs.push_back(static_cast<float>(block_.t_states(i) + block_.t_states(i + 1)));
  }
  const BitClasses classes = bit_classes(pairs, pilot_mean_);
  double zero = classes.centres[0] / 2, one = classes.centres[1] / 2;
  if (!classes.both) {
    // One kind of bit so far: the other's length as the ROM's, twice or half.
    if (classes.centres[0] < 1.2 * pilot_mean_) {
      one = 2 * zero;
    } else {
      zero = one / 2;
    }
  }
  // The reading starts in the pilot and finds the sync for itself: noise may have made the
  // edges' reading take the first bits for pilot, or the sync for bits.
  constexpr std::size_t kLeadPulses = 16;
  const std::size_t back = 2 * ((first + kLeadPulses - std::min(first, pilot_count_) + 1) / 2);
  const std::size_t lead = back <= first ? first - back : first;
  BitTrellis::Lead how;
  if (lead < first) {
    const double pilot = samples(pilot_mean_);
    how.pilot = pilot;
    how.shortest_sync = 0.2 * pilot;
    how.longest_sync = 0.65 * pilot;
    for (std::size_t i = pilot_count_; i < first; ++i) {
      if (block_.t_states(i) < kSyncMost * pilot_mean_) {
        how.shortest_sync = std::min(how.shortest_sync, 0.9 * samples(block_.t_states(i)));
        how.longest_sync = std::max(how.longest_sync, 1.1 * samples(block_.t_states(i)));
      }
    }
    how.until = samples(block_.start(first) - block_.start(lead) + 8 * one);
  }
  for (std::size_t i = 0; i < readings_.size(); ++i) {
    readings_[i].start(samples(block_.start(lead)), block_.high(first), samples(zero), samples(one),
                       how, level_weights_[i]);
  }
}

bool BlockFinder::end_block() {
  state_ = State::Search;
  long_pulse_.reset();
  advance();  // the last bits, up to the newest sample
  readings_started_ = false;
  std::size_t sync = sync_pulses(block_, pilot_count_);
  std::size_t first_data = std::min(pilot_count_ + sync, block_.size());
  std::size_t data_pulses = block_.size() - first_data;
  data_pulses -= data_pulses % 2;  // a lone last pulse is no bit
  std::size_t bits = data_pulses / 2;
  const auto give_up = [&] {
    stop_readings();
    std::swap(gap_, block_);
    block_.clear();
    run_count_ = 0;
    return false;
  };
  if (bits < 8) return give_up();
  // Sums of whole T-states, which a float holds exactly: half the memory of doubles.
  std::vector<float> pairs(bits);
  for (std::size_t i = 0; i < bits; ++i) {
    pairs[i] = static_cast<float>(block_.t_states(first_data + 2 * i) +
                                  block_.t_states(first_data + 2 * i + 1));
  }
  const BitClasses classes = bit_classes(pairs, pilot_mean_);
  const double threshold = classes.threshold;
  const double* centres = classes.centres;
  // Bits at the end that fit neither class, or whose pulses differ, are the block's closing
  // edge and what follows it, smeared by the recording.
  while (bits > 8) {
    const std::size_t i = bits - 1;
    const double a = block_.t_states(first_data + 2 * i),
                 b = block_.t_states(first_data + 2 * i + 1);
    const double centre = centres[pairs[i] >= threshold ? 1 : 0];
    if (std::fabs(pairs[i] - centre) <= 0.3 * centre && std::fabs(a - b) <= 0.3 * (a + b)) break;
    --bits;
  }
  pairs.resize(bits);
  data_pulses = 2 * bits;
  // A Spectrum block that fails its XOR may have lost bits to the sync or the pilot, or taken
  // some of the sync for bits: the pilot's end is read again by the pulses' lengths, and a split
  // taken only when it fits clearly better and gives whole bytes.
  constexpr std::size_t kBack = 20, kAhead = 4, kBitsJudged = 24;
  constexpr double kMargin = 0.5;
  const double sync_time =
      sync == 2 && block_.t_states(pilot_count_) < kSyncMost * pilot_mean_ &&
              block_.t_states(pilot_count_ + 1) < kSyncMost * pilot_mean_
          ? block_.t_states(pilot_count_) + block_.t_states(pilot_count_ + 1)
          : (kRomSyncFirstPulse + kRomSyncSecondPulse) / double{kRomPilotPulse} * pilot_mean_;
  const std::size_t from = pilot_count_ - kBack, to = pilot_count_ + kAhead + 2 * kBitsJudged;
  const std::size_t data_end = first_data + data_pulses;
  bool moved = false, holds_first = false;
  const auto read_fails = [&] {
    std::vector<bool> read(bits);
    for (std::size_t i = 0; i < bits; ++i) read[i] = pairs[i] >= threshold;
    return block_checksum(platform_, read) == Checksum::Failed;
  };
  // The signal's own reading of the bits, when the edges' fails: taken as it is, when its
  // checksum holds.
  std::optional<std::vector<bool>> soft_read, soft_failed;
  std::size_t soft_mended = 0;
  if (history_ && read_fails()) {
    // A reading that lost the signal before the block's end may still pass a check of what
    // it holds: it must last about as long as the edges' reading.
    constexpr std::size_t kMostOff = 16;
    std::vector<std::pair<std::vector<bool>, const BitTrellis*>> readings;
    for (const BitTrellis& reading : readings_) {
      auto soft = reading.bits_until(samples(block_.start(data_end)));
      if (soft && soft->size() >= 8 && soft->size() + kMostOff >= bits &&
          soft->size() <= bits + kMostOff) {
        readings.emplace_back(std::move(*soft), &reading);
      }
    }
    for (auto& [soft, reading] : readings) {
      if (block_checksum(platform_, soft) != Checksum::Failed) {
        soft_read = std::move(soft);
        break;
      }
    }
    // A CPC segment's CRC tells which of the readings' doubtful bits to read otherwise.
    for (auto& [soft, reading] : readings) {
      if (soft_read || platform_ != Platform::AmstradCPC) break;
      soft_read = mend_segments(soft, reading->doubts(), &soft_mended);
    }
    if (!soft_read && !readings.empty()) soft_failed = std::move(readings.front().first);
  }
  if (!soft_read && platform_ == Platform::ZXSpectrum && centres[1] > 1.4 * centres[0] &&
      to + 2 <= data_end && read_fails()) {
    PilotSplit best{.pilot = pilot_count_, .data = first_data};
    double best_cost =
        split_cost(block_, from, to, best, false, pilot_mean_, sync_time, centres) - kMargin;
    for (std::size_t data = from + 1; data <= pilot_count_ + kAhead; ++data) {
      for (std::size_t pilot = data - std::min<std::size_t>(3, data - from); pilot <= data;
           ++pilot) {
        for (const bool holds_first : {false, true}) {
          const std::size_t pulses = data_end + (holds_first ? 1 : 0) - data;
          if (pulses % 16 != 0) continue;
          PilotSplit split{.pilot = pilot, .data = data};
          const double cost =
              split_cost(block_, from, to, split, holds_first, pilot_mean_, sync_time, centres);
          if (cost < best_cost) {
            best_cost = cost;
            best = split;
          }
        }
      }
    }
    if (best.first > 0) {
      // The stretch's last pulse gives up the first data pulse, which is then its own.
      const std::size_t last = best.data - 1;
      block_.split(last, block_.t_states(last) - best.first);
    }
    const std::size_t pilot_end = best.pilot;
    moved = best.data != first_data;
    holds_first = best.first > 0;
    first_data = best.data;
    for (std::size_t i = pilot_end; i < pilot_count_; ++i) {
      pilot_sum_ -= block_.t_states(i);
      peak_sum_ -= block_.peak(i);
    }
    for (std::size_t i = pilot_count_; i < pilot_end; ++i) {
      pilot_sum_ += block_.t_states(i);
      peak_sum_ += block_.peak(i);
    }
    pilot_count_ = pilot_end;
    sync = first_data - pilot_end;
    data_pulses = data_end + (best.first > 0 ? 1 : 0) - first_data;
    bits = data_pulses / 2;
    pairs.resize(bits);
    for (std::size_t i = 0; i < bits; ++i) {
      pairs[i] = static_cast<float>(block_.t_states(first_data + 2 * i) +
                                    block_.t_states(first_data + 2 * i + 1));
    }
  }
  FoundBlock found;
  DataBlockImage image;
  double sums[2] = {0, 0};
  std::size_t counts[2] = {0, 0};
  std::vector<bool> read(bits);
  for (std::size_t i = 0; i < bits; ++i) {
    const int one = pairs[i] >= threshold ? 1 : 0;
    read[i] = one;
    sums[one] += pairs[i] / 2;
    ++counts[one];
  }
  if (soft_read) {
    bits = soft_read->size();
    read = std::move(*soft_read);
  }
  image.data = pack_bits(read);
  found.checksum = block_checksum(platform_, read);
  if (soft_read) found.changed_doubts = soft_mended;
  if (found.checksum == Checksum::Failed && counts[0] > 0 && counts[1] > 0) {
    // Both kinds of bit are known: the most doubtful bits are read otherwise, one or two at a
    // time, and a reading is taken only when its checksum holds.
    const std::vector<BitDoubt> doubts = bit_doubts(block_, first_data, 2 * sums[0] / counts[0],
                                                    2 * sums[1] / counts[1], read, kMostDoubts);
    // A reading is taken only when it is the one of its size whose checksum holds: two that
    // both pass leave the choice to chance, and the block stays failed.
    std::optional<std::vector<bool>> passed;
    std::size_t passing = 0;
    const auto try_doubts = [&](std::span<const BitDoubt> chosen) {
      std::vector<bool> bits_read = apply_doubts(read, chosen);
      if (block_checksum(platform_, bits_read) == Checksum::Failed) return;
      if (++passing == 1) passed = std::move(bits_read);
    };
    for (std::size_t i = 0; i < doubts.size(); ++i) try_doubts(std::span(doubts).subspan(i, 1));
    std::size_t changed = 1;
    if (passing == 0) {
      changed = 2;
      for (std::size_t i = 0; i < doubts.size(); ++i) {
        for (std::size_t j = i + 1; j < doubts.size(); ++j) {
          const BitDoubt two[] = {doubts[i], doubts[j]};
          try_doubts(two);
        }
      }
    }
    if (passing == 1) {
      image.data = pack_bits(*passed);
      bits = passed->size();
      // A CPC segment's CRC passes one wrong reading in 65536; the Spectrum's XOR one in
      // 256, and dozens were tried.
      found.checksum = platform_ == Platform::AmstradCPC ? Checksum::Ok : Checksum::Likely;
      found.changed_doubts = changed;
    }
  }
  // A bit or two short of whole bytes: a band limit smears the short sync pulses into the
  // first data pulses, and the first bits are lost or taken for sync. They are put back each
  // way, and a reading kept when it alone passes and opens with a flag the ROM writes. That is
  // as sure as a reading unchanged when the sync as read lasts long enough to have held them;
  // else the bits may have gone elsewhere, and the XOR's choice is only likely.
  const std::size_t lost = 8 - bits % 8;
  if (found.checksum == Checksum::Failed && platform_ == Platform::ZXSpectrum && lost <= 2) {
    std::optional<std::vector<bool>> passed;
    std::size_t passing = 0;
    for (unsigned lead = 0; lead < (1u << lost); ++lead) {
      std::vector<bool> bits_read(lost);
      for (std::size_t i = 0; i < lost; ++i) bits_read[i] = (lead >> (lost - 1 - i)) & 1;
      bits_read.insert(bits_read.end(), read.begin(), read.end());
      if (block_checksum(platform_, bits_read) == Checksum::Failed) continue;
      const std::uint8_t flag = pack_bits(bits_read)[0];
      if (flag != 0x00 && flag != 0xFF) continue;
      if (++passing == 1) passed = std::move(bits_read);
    }
    if (passing == 1) {
      double sync_time = 0;
      for (std::size_t i = pilot_count_; i < first_data; ++i) sync_time += block_.t_states(i);
      const double sync_share = (kRomSyncFirstPulse + kRomSyncSecondPulse) / double{kRomPilotPulse};
      const double shortest_bit = counts[0] ? 2 * sums[0] / counts[0] : sums[1] / counts[1];
      const bool held =
          sync_time - sync_share * pilot_mean_ >= 0.7 * static_cast<double>(lost) * shortest_bit;
      image.data = pack_bits(*passed);
      bits = passed->size();
      found.checksum = held ? Checksum::Ok : Checksum::Likely;
      found.changed_doubts = lost;
    }
  }
  // Bits shifted whole keep a block's XOR more often than chance: a split chosen anew is
  // likely, not sure, unless the sync stretch held the first data pulse (as a reading with its
  // first bits put back, above) and the bytes open with a ROM flag.
  if (moved && found.checksum != Checksum::Failed) {
    const std::uint8_t flag = image.data[0];
    if (!holds_first || (flag != 0x00 && flag != 0xFF)) found.checksum = Checksum::Likely;
    found.changed_doubts = std::max<std::size_t>(found.changed_doubts, 1);
  }
  // Where every reading fails, the signal's is kept: it holds its place where the pulses'
  // gain or lose one.
  if (found.checksum == Checksum::Failed && soft_failed) {
    image.data = pack_bits(*soft_failed);
    bits = soft_failed->size();
  }
  if (platform_ == Platform::AmstradCPC && found.checksum == Checksum::Ok) {
    bits = whole_trailer(image.data, bits);
  }
  found.zero = counts[0] ? sums[0] / counts[0] : (counts[1] ? sums[1] / counts[1] / 2 : 0);
  found.one = counts[1] ? sums[1] / counts[1] : found.zero * 2;
  found.pilot = pilot_sum_ / static_cast<double>(pilot_count_);
  // Sync pulses smeared into the pilot's last pulse count as standard ones.
  found.sync1 = sync > 0 ? block_.t_states(pilot_count_) : kRomSyncFirstPulse;
  found.sync2 = sync > 1 ? block_.t_states(pilot_count_ + 1) : kRomSyncSecondPulse;
  found.pilot_pulses = pilot_count_;
  found.bits = bits;
  found.level = static_cast<float>(peak_sum_ / static_cast<double>(pilot_count_));
  found.start_seconds = block_.start(0) / kClockHz;
  const double end = block_.start(first_data + data_pulses);
  found.end_seconds = end / kClockHz;

  image.used_bits = static_cast<std::uint8_t>(bits % 8 == 0 ? 8 : bits % 8);
  image.first_level_high = block_.high(0);
  image.pilot = t_states_field(found.pilot);
  image.sync1 = t_states_field(found.sync1);
  image.sync2 = t_states_field(found.sync2);
  image.zero = t_states_field(found.zero);
  image.one = t_states_field(found.one);
  image.pilot_pulses = static_cast<std::uint16_t>(std::min<std::size_t>(pilot_count_, 65535));
  image.pause_ms = 0;
  // The ROM's timings, allowing for a tape 12 % fast or slow: the pulses keep their ratios.
  const double speed = found.pilot / kRomPilotPulse;
  image.standard = platform_ == Platform::ZXSpectrum && near(speed, 1.0, 0.12) &&
                   near(found.zero / speed, kRomZeroBitPulse, 0.15) &&
                   near(found.one / speed, kRomOneBitPulse, 0.15) && image.used_bits == 8 &&
                   !image.data.empty();
  if (image.standard) {
    image.pilot = kRomPilotPulse;
    image.sync1 = kRomSyncFirstPulse;
    image.sync2 = kRomSyncSecondPulse;
    image.zero = kRomZeroBitPulse;
    image.one = kRomOneBitPulse;
    image.pilot_pulses = image.data[0] < 0x80 ? kRomHeaderPilotPulses : kRomDataPilotPulses;
  }
  // The record's own line, when its bytes make one (the trailer's length as written).
  if (platform_ == Platform::AmstradCPC) {
    if (auto line = cpc_detail_line(image.data)) found.detail = std::move(*line);
  }
  if (!inverted_) inverted_ = !image.first_level_high;
  found.image = std::move(image);
  blocks_.push_back(std::move(found));
  // The pulses after the last bit are quiet time of the pause that follows.
  double tail = 0;
  for (std::size_t i = first_data + data_pulses; i < block_.size(); ++i) tail += block_.t_states(i);
  gap_.clear();
  if (tail > 0) {
    gap_.push_back(
        Pulse{.t_states = tail, .high = block_.high(block_.size() - 1), .peak = 0, .start = end});
  }
  block_.clear();
  run_count_ = 0;
  // Where the signal's reading still hears bits, the block ended early (noise hid its end):
  // the sound after it is watched until the reading fades.
  if (history_ && readings_[0].running()) {
    watching_ = true;
    watch_block_ = blocks_.size() - 1;
    watched_zero_ = blocks_.back().zero;
    watched_one_ = blocks_.back().one;
    watch_from_ = end;
    watch_bits_ = readings_[0].count();
  } else {
    stop_readings();
  }
  return true;
}

void BlockFinder::end_watch() {
  if (!watching_) return;
  watching_ = false;
  constexpr std::size_t kMinBitsHeard = 32;
  if (readings_[0].count() >= watch_bits_ + kMinBitsHeard) {
    sounding_from_ = watch_from_;
    sounding_until_ = readings_[0].last_end() * (kClockHz / sample_rate_);
    sounding_joined_ = join_heard();
  }
  stop_readings();
}

bool BlockFinder::join_heard() {
  if (blocks_.size() != watch_block_ + 1) return false;
  FoundBlock& last = blocks_.back();
  if (last.raw() || last.checksum != Checksum::Failed) return false;
  for (const BitTrellis& reading : readings_) {
    if (reading.running()) continue;  // still hearing bits: not yet ended
    auto heard = reading.bits_until(reading.last_end());
    std::size_t mended = 0;
    if (heard && block_checksum(platform_, *heard) != Checksum::Ok) {
      heard = platform_ == Platform::AmstradCPC
                  ? mend_segments(std::move(*heard), reading.doubts(), &mended)
                  : std::nullopt;
    }
    if (!heard) continue;
    last.changed_doubts = mended;
    auto& image = std::get<DataBlockImage>(last.image);
    image.data = pack_bits(*heard);
    std::size_t bits = heard->size();
    if (platform_ == Platform::AmstradCPC) {
      bits = whole_trailer(image.data, bits);
      if (auto line = cpc_detail_line(image.data)) last.detail = std::move(*line);
    }
    image.used_bits = static_cast<std::uint8_t>(bits % 8 == 0 ? 8 : bits % 8);
    last.bits = bits;
    last.checksum = Checksum::Ok;
    sounding_until_ = std::max(sounding_until_, reading.last_end() * (kClockHz / sample_rate_));
    last.end_seconds = sounding_until_ / kClockHz;
    return true;
  }
  return false;
}

void BlockFinder::add_pause(double t_states) {
  if (blocks_.empty()) return;  // quiet before the first block is not kept
  FoundBlock& last = blocks_.back();
  std::uint16_t& pause =
      std::visit([](auto& image) -> std::uint16_t& { return image.pause_ms; }, last.image);
  pause = static_cast<std::uint16_t>(
      std::min<double>(65535.0, pause + std::round(t_states / (kClockHz / 1000))));
}

void BlockFinder::flush_gap(std::size_t end, float next_level) {
  if (end == 0) return;
  float reference = std::max(next_level, blocks_.empty() ? 0.0f : blocks_.back().level);
  if (reference == 0) {
    for (std::size_t i = 0; i < end; ++i) reference = std::max(reference, gap_.peak(i));
  }
  // The sound the signal's reading heard going on after a block is kept raw however weak its
  // peaks; the rest of the gap is judged by them.
  std::size_t heard = 0;
  double at = gap_.start(0);
  while (heard < end && at < sounding_until_) at += gap_.t_states(heard++);
  if (gap_.start(0) + 1 < sounding_from_ || heard < kMinRawPulses) heard = 0;
  sounding_from_ = sounding_until_ = 0;
  // Heard as the end of the block before, it is part of that block.
  if (heard > 0 && !std::exchange(sounding_joined_, false)) keep_raw(0, heard - 1);
  flush_range(heard, end, reference);
}

void BlockFinder::flush_range(std::size_t from, std::size_t end, float reference) {
  if (end <= from) return;
  std::size_t first = end, last = from, strong = 0;
  for (std::size_t i = from; i < end; ++i) {
    if (gap_.peak(i) >= kStrong * reference && !gap_.unterminated(i)) {
      first = std::min(first, i);
      last = i;
      ++strong;
    }
  }
  // Noise in a pause has a few loud peaks among many weak ones; a signal is loud throughout.
  if (strong < kMinRawPulses || 2 * strong < last + 1 - first) {
    double quiet = 0;
    for (std::size_t i = from; i < end; ++i) quiet += gap_.t_states(i);
    add_pause(quiet);
    return;
  }
  double before = 0, after = 0;
  for (std::size_t i = from; i < first; ++i) before += gap_.t_states(i);
  for (std::size_t i = last + 1; i < end; ++i) after += gap_.t_states(i);
  add_pause(before);
  keep_raw(first, last);
  add_pause(after);
}

void BlockFinder::keep_raw(std::size_t first, std::size_t last) {
  FoundBlock found;
  PulsesImage image;
  image.sample_rate = sample_rate_;
  image.first_level_high = gap_.high(first);
  double peaks = 0, length = 0;
  for (std::size_t i = first; i <= last; ++i) {
    length += gap_.t_states(i);
    image.pulses.push_back(
        static_cast<std::uint32_t>(std::clamp(std::lround(gap_.t_states(i)), 1L, 0x7FFFFFFFL)));
    peaks += gap_.peak(i);
  }
  found.level = static_cast<float>(peaks / static_cast<double>(last + 1 - first));
  const double start = gap_.start(first);
  found.start_seconds = start / kClockHz;
  found.end_seconds = (start + length) / kClockHz;
  found.image = std::move(image);
  blocks_.push_back(std::move(found));
}

void BlockFinder::finish() {
  if (state_ == State::Data) {
    const std::optional<Pulse> last = long_pulse_;
    long_pulse_.reset();
    end_block();
    if (last) search(*last);
  } else if (state_ != State::Search) {
    block_.append(held_.begin(), held_.end());
    held_.clear();
    std::swap(gap_, block_);
    block_.clear();
  }
  state_ = State::Search;
  end_watch();
  flush_gap(gap_.size(), 0);
  gap_.clear();
}

}  // namespace zarvel
