/*
 * Packs each pulse on the way in and unpacks it on request, looking up the rare long lengths in a
 * list sorted by pulse number. Pulses are packed by push_back alone; split sends its halves
 * through a small store of their own. A pulse's number is dropped_ plus its place in packed_, so a
 * change of places must keep long_ and unterminated_ in step.
 */
#include "decode/pulse_store.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zarvel {

void PulseStore::push_back(const Pulse& pulse) {
  if (packed_.empty()) first_start_ = pulse.start;
  // Adding 0x8000 rounds to the upper 16 bits, and the cap at the largest finite float keeps a
  // huge peak from rounding up to infinity. The sign is cleared because its bit will carry the
  // level.
  const auto bits = std::bit_cast<std::uint32_t>(std::fabs(pulse.peak));
  // Rounded to the nearest of the halves kept.
  const auto peak =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(bits + 0x8000, 0x7F7FFFFF) >> 16);
  const double exact = pulse.t_states + carry_;
  // Two pulses of 100.4 are kept as 100 and 101: the first leaves a carry of 0.4, the second comes
  // to 100.8 and leaves -0.2.
  const long t_states = std::max(0L, std::lround(exact));
  carry_ = exact - static_cast<double>(t_states);
  const std::size_t number = dropped_ + packed_.size();
  if (t_states >= kLong) long_.emplace_back(number, static_cast<double>(t_states));
  if (pulse.unterminated) unterminated_ = number;
  packed_.push_back(Packed{.t_states = static_cast<std::uint16_t>(std::min<long>(t_states, kLong)),
                           .peak = static_cast<std::uint16_t>(peak | (pulse.high ? kHigh : 0))});
}

void PulseStore::append(const PulseStore& other, std::size_t first) {
  double start = other.start(first);
  for (std::size_t i = first; i < other.size(); ++i) {
    push_back(Pulse{.t_states = other.t_states(i),
                    .high = other.high(i),
                    .peak = other.peak(i),
                    .start = start,
                    .unterminated = other.unterminated(i)});
    start += other.t_states(i);
  }
}

void PulseStore::split(std::size_t i, double first_length) {
  const double rest = t_states(i) - first_length;
  const bool high = this->high(i);
  const float peak = this->peak(i);
  const std::size_t number = dropped_ + i;
  // Lengths kept aside are numbered by place: those after the split move on by one.
  for (auto& [kept, length] : long_) kept += kept > number ? 1 : 0;
  // After the renumbering only the split pulse's own entry can have this number; its length is
  // already in `rest`.
  std::erase_if(long_, [&](const auto& kept) { return kept.first == number; });
  // When the split pulse itself is the unterminated one, the mark passes to its second half, which
  // is where the recording ended.
  if (unterminated_ && *unterminated_ >= number) ++*unterminated_;
  // A separate store has its own carry, so carry_ is untouched: 200 split at 80.3 gives 80, then
  // 119.7 + 0.3 = 120.
  PulseStore two;
  two.push_back(Pulse{.t_states = first_length, .high = high, .peak = peak});
  two.push_back(Pulse{.t_states = rest, .high = !high, .peak = peak});
  packed_[i] = two.packed_[0];
  packed_.insert(packed_.begin() + static_cast<std::ptrdiff_t>(i) + 1, two.packed_[1]);
  for (std::size_t j = 0; j < 2; ++j) {
    if (two.packed_[j].t_states == kLong) {
      const auto at = std::lower_bound(long_.begin(), long_.end(), std::pair(number + j, 0.0));
      // Splitting 70000 at 1000 leaves one long half: j is 1, but its length is at index 0 of
      // two.long_.
      long_.insert(at, {number + j, two.long_[two.long_.size() == 2 ? j : 0].second});
    }
  }
}

void PulseStore::clear() {
  packed_.clear();
  long_.clear();
  dropped_ = 0;
  unterminated_.reset();
  carry_ = 0;
}

void PulseStore::erase_front(std::size_t count) {
  count = std::min(count, size());
  // Comes before the erase, as it adds up the lengths of the pulses about to go.
  first_start_ = start(count);
  packed_.erase(packed_.begin(), packed_.begin() + static_cast<std::ptrdiff_t>(count));
  dropped_ += count;
  while (!long_.empty() && long_.front().first < dropped_) long_.pop_front();
}

double PulseStore::t_states(std::size_t i) const {
  if (packed_[i].t_states != kLong) return packed_[i].t_states;
  const auto found = std::lower_bound(long_.begin(), long_.end(), std::pair(dropped_ + i, 0.0));
  return found->second;
}

float PulseStore::peak(std::size_t i) const {
  return std::bit_cast<float>(static_cast<std::uint32_t>(packed_[i].peak & ~kHigh) << 16);
}

double PulseStore::start(std::size_t i) const {
  double start = first_start_;
  for (std::size_t j = 0; j < i; ++j) start += t_states(j);
  return start;
}

std::vector<Pulse> PulseStore::pulses(std::size_t first) const {
  std::vector<Pulse> out;
  out.reserve(size() - std::min(first, size()));
  double start = this->start(first);
  for (std::size_t i = first; i < size(); ++i) {
    out.push_back(Pulse{.t_states = t_states(i),
                        .high = high(i),
                        .peak = peak(i),
                        .start = start,
                        .unterminated = unterminated(i)});
    start += t_states(i);
  }
  return out;
}

}  // namespace zarvel
