/*
 * Plays a recording made at one sample rate as pulses at the output rate. CswDecoder takes raw
 * lengths from its reader in batches, CswEdgeClock turns their running total into output
 * positions, and the distance between neighbouring positions becomes a pulse, with the level
 * flipping after each. Decoding runs forward, so the reader's place, the clock total and the level
 * must stay in step, and restart resets them together.
 */
#include "waveform/csw_waveform.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "waveform/timing.h"

namespace zarvel {
namespace {

__extension__ using Wide = unsigned __int128;

// The pulses of a ROM 0 bit: shorter than twice this draws one cell.
constexpr std::uint16_t kShortPulse = 855;

std::uint64_t clamp_to_u64(Wide value) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  return value > kMost ? kMost : static_cast<std::uint64_t>(value);
}

}  // namespace

CswEdgeClock::CswEdgeClock(const Config& config, std::uint32_t recording_rate)
    // A percentage of -100 or below leaves no time at all, as it does for T-state pulses.
    : numerator_(std::uint64_t{config.sample_rate} *
                 static_cast<std::uint64_t>(std::max<std::int64_t>(
                     0, std::int64_t{config.playback_duration_percent} + 100))),
      denominator_(std::uint64_t{std::max<std::uint32_t>(recording_rate, 1)} * 100) {
  // The divisions are done once here, so advance needs no 128-bit arithmetic for lengths below
  // 256. For a recording at 30000 played at 44100 with no percentage, N is 4,410,000 and D is
  // 3,000,000, so length 1 stores 1 whole and 1,410,000 left over.
  for (std::uint32_t length = 0; length < 256; ++length) {
    const Wide product = Wide{length} * numerator_;
    whole_[length] = static_cast<std::uint64_t>(product / denominator_);
    rest_[length] = static_cast<std::uint64_t>(product % denominator_);
  }
}

std::uint64_t CswEdgeClock::position(std::uint64_t t) const {
  return clamp_to_u64((Wide{t} * numerator_ + denominator_ / 2) / denominator_);
}

CswEdgeClock::Total CswEdgeClock::at(std::uint64_t t) const {
  // Adding half of D first turns the truncating division into rounding; the result matches start()
  // advanced by lengths that add up to t.
  const Wide sum = Wide{t} * numerator_ + denominator_ / 2;
  return {clamp_to_u64(sum / denominator_), static_cast<std::uint64_t>(sum % denominator_)};
}

void CswEdgeClock::advance(Total& total, std::uint32_t length) const {
  if (length < 256) {
    total.position += whole_[length];
    total.remainder += rest_[length];
    // Both remainders were below D, so one subtraction is enough. With the rates above and a
    // starting remainder of 1,500,000, two pulses of length 1 end at 1 and then 3 (2.94 rounded),
    // giving 1 and 2 samples.
    if (total.remainder >= denominator_) {
      total.remainder -= denominator_;
      ++total.position;
    }
    return;
  }
  // The remainder joins before the division, so no fraction is lost between long and short pulses.
  const Wide sum = Wide{length} * numerator_ + total.remainder;
  total.position += clamp_to_u64(sum / denominator_);
  total.remainder = static_cast<std::uint64_t>(sum % denominator_);
}

void CswDecoder::restart() {
  reader_.restart();
  total_ = clock_->start();
  level_ = start_level_;
  exhausted_ = false;
}

std::uint64_t CswDecoder::decode(std::span<PulseShape> out) {
  // The pulses decoded once when the block was read; an error now (no memory for zlib) ends
  // the sound with empty pulses rather than anything made up.
  std::array<std::uint32_t, 256> lengths;
  const CswEdgeClock& clock = *clock_;
  CswEdgeClock::Total total = total_;
  bool level = level_;
  std::uint64_t samples = 0;
  for (std::size_t done = 0; done < out.size();) {
    const std::size_t want = std::min(lengths.size(), out.size() - done);
    const std::size_t got = exhausted_ ? 0 : reader_.read(std::span(lengths.data(), want));
    if (got < want) {
      exhausted_ = true;
      // Zero lengths leave the clock total unchanged, so the rest of out becomes pulses of 0
      // samples and is still filled completely.
      std::fill(lengths.begin() + static_cast<std::ptrdiff_t>(got),
                lengths.begin() + static_cast<std::ptrdiff_t>(want), 0);
    }
    for (std::size_t i = 0; i < want; ++i) {
      const std::uint64_t before = total.position;
      clock.advance(total, lengths[i]);
      // Only the pulse is capped to 32 bits; the total keeps the full position for later edges.
      const auto pulse = static_cast<std::uint32_t>(std::min<std::uint64_t>(
          total.position - before, std::numeric_limits<std::uint32_t>::max()));
      out[done + i] = {pulse, level};
      samples += pulse;
      level = !level;
    }
    done += want;
  }
  total_ = total;
  level_ = level;
  return samples;
}

CswWaveform::CswWaveform(ConfigRef config, std::uint32_t recording_rate, CswCompression compression,
                         DataPayload pulses, CswSummary decoded, bool start_level)
    : PulseTrainWaveform(
          config,
          CswPulses(CswDecoder(CswPulseReader(std::move(pulses), compression),
                               std::make_shared<const CswEdgeClock>(*config, recording_rate),
                               start_level),
                    decoded.pulses)),
      total_samples_(train_.pulses().decoder().clock().position(decoded.samples)),
      short_pulse_(pulse_samples(*this->config(), kShortPulse)) {}

std::optional<Duration> CswWaveform::duration() const {
  return samples_duration(*config(), total_samples_);
}

SeekResult CswWaveform::seek_to(Duration position) {
  // The position becomes an output sample first, the same unit as total_samples_.
  land_in_order(train_, sample_at(*config(), position), total_samples_);
  return {};
}

std::string CswWaveform::text() const {
  return fmt::format("CSWWaveform:    {:>6} / {:>6} pulses", train_.index(),
                     train_.pulses().count());
}

std::size_t CswWaveform::picture_cells(std::span<PictureCell> out) const {
  return pulse_cells_in_order(train_.pulses(), train_.index(), short_pulse_, out);
}

}  // namespace zarvel
