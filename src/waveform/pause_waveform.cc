/*
 * Plays a held level by counting position_ up to a total fixed at construction. Both next() and
 * fill() pass through the same stages in the same order: opening edge, lead-in, then the held
 * level. They share position_ and lead_in_, so calls to them can be mixed, and a change to the
 * stages in one must be matched in the other.
 */
#include "waveform/pause_waveform.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "waveform/sample_run.h"
#include "waveform/timing.h"

namespace zarvel {
namespace {

std::uint64_t rounded_samples(double samples) {
  return static_cast<std::uint64_t>(std::round(samples));
}

}  // namespace

// At a rate of 44100, a 3 ms pause has 132 samples (132.3 rounded) and one_ms_ is 44.
PauseWaveform::PauseWaveform(ConfigRef config, std::uint16_t length_ms, std::uint8_t hold_low,
                             bool lead_in)
    : Waveform(std::move(config)),
      length_ms_(length_ms),
      hold_(hold_low != 0 ? kLow : kSilence),
      lead_in_(lead_in),
      total_(
          rounded_samples(static_cast<double>(length_ms) * this->config()->sample_rate / 1000.0)),
      one_ms_(rounded_samples(this->config()->sample_rate / 1000.0)) {}

std::unique_ptr<PauseWaveform> PauseWaveform::low(ConfigRef config, std::uint16_t length_ms) {
  return std::make_unique<PauseWaveform>(std::move(config), length_ms, 1, true);
}

std::unique_ptr<PauseWaveform> PauseWaveform::silent(ConfigRef config, std::uint16_t length_ms) {
  return std::make_unique<PauseWaveform>(std::move(config), length_ms, 0, false);
}

void PauseWaveform::open_with_edge(bool level) {
  edge_ = level_sample(level);
  // A pause without samples gets no edge.
  edge_end_ = std::min(one_ms_, total_);
  lead_in_ = false;
}

std::optional<float> PauseWaveform::next() {
  // Needed for a zero-length pause with lead-in, which would otherwise play one_ms_ samples of
  // hold_ before the total is tested.
  if (length_ms_ == 0) return std::nullopt;
  if (position_ < edge_end_) {
    ++position_;
    return edge_;
  }
  if (lead_in_) {
    // A pause too short for a single sample gives none, lead-in or not.
    if (position_ == 0 && total_ > 0) {
      position_ = 1;
      return kSilence;
    }
    // The first millisecond never reaches past the total, which is at least that long.
    if (position_ < one_ms_) {
      ++position_;
      return hold_;
    }
    // After this, a seek back to the start plays hold_ from position 0, without the silent sample.
    lead_in_ = false;
  }
  if (position_ >= total_) return std::nullopt;
  ++position_;
  return hold_;
}

std::size_t PauseWaveform::fill(std::span<float> out) {
  if (length_ms_ == 0) return 0;
  std::size_t n = 0;
  const auto put = [&](float sample, std::uint64_t limit) {
    // Bounded by the stage and by the space left in out. With 132 samples in total and one_ms_ 44,
    // a low pause fills 100 samples as 1 silent, 43 held and 56 held.
    const auto run = static_cast<std::size_t>(std::min<std::uint64_t>(limit, out.size() - n));
    fill_run(out.data() + n, run, sample);
    position_ += run;
    n += run;
  };
  while (n < out.size()) {
    if (position_ < edge_end_) {
      put(edge_, edge_end_ - position_);
      continue;
    }
    if (lead_in_) {
      if (position_ == 0 && total_ > 0) {
        put(kSilence, 1);
        continue;
      }
      if (position_ < one_ms_) {
        put(hold_, one_ms_ - position_);
        continue;
      }
      lead_in_ = false;
    }
    if (position_ >= total_) break;
    put(hold_, total_ - position_);
  }
  return n;
}

std::optional<Duration> PauseWaveform::duration() const {
  return Duration(std::chrono::milliseconds(length_ms_));
}

SeekResult PauseWaveform::seek_to(Duration position) {
  const auto whole_ms = std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
  // Whole milliseconds suffice, as the length is whole too: for 3 ms, 2.9 truncates to 2 and lies
  // inside, 3.0 does not.
  if (whole_ms < length_ms_) {
    position_ = sample_at(*config(), position);
  } else {
    // The test for zero keeps the unsigned subtraction from wrapping.
    position_ = total_ > 0 ? total_ - 1 : 0;
  }
  return {};
}

std::string PauseWaveform::text() const {
  return fmt::format("PauseWaveform:  {:>6} / {:>6} samples", position_, total_);
}

}  // namespace zarvel
