/*
 * Plays a block's pulses by decoding them in order, a batch at a time, with lengths taken from a
 * running clock total. The decoder turns cursor pulses into sample counts and levels, the
 * sequential adapter keeps the current batch, and the train steps through it. A seek moves
 * decoder, batch and train in that order, so that they agree on the pulse number and its start
 * sample.
 */
#include "waveform/pzx_waveform.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "waveform/rom_timing.h"
#include "waveform/timing.h"

namespace zarvel {
namespace {

// A T-state is a sample of a recording at the clock's rate.
constexpr std::uint32_t kClockRate = 3'500'000;

}  // namespace

PzxDecoder::PzxDecoder(std::shared_ptr<const PzxPulses> pulses,
                       std::shared_ptr<const CswEdgeClock> clock)
    : cursor_(pulses),
      batch_start_(cursor_),
      clock_(std::move(clock)),
      start_level_(pulses->start_level) {
  restart();
}

void PzxDecoder::restart() {
  cursor_.restart();
  total_ = clock_->start();
  level_ = start_level_;
}

std::uint64_t PzxDecoder::decode(std::span<PulseShape> out) {
  // Saved before any pulse is taken, so that bit_in_batch can step through this batch again.
  batch_start_ = cursor_;
  const CswEdgeClock& clock = *clock_;
  CswEdgeClock::Total total = total_;
  bool level = level_;
  std::uint64_t samples = 0;
  for (PulseShape& pulse : out) {
    const std::uint64_t before = total.position;
    // A pulse's length is the distance between two edge positions: edges at samples 12 and 23 give
    // 11.
    clock.advance(total, cursor_.next());
    pulse = {static_cast<std::uint32_t>(std::min<std::uint64_t>(
                 total.position - before, std::numeric_limits<std::uint32_t>::max())),
             level};
    // Adds the clamped length, so the sum matches what the train will play.
    samples += pulse.samples;
    level = !level;
  }
  total_ = total;
  level_ = level;
  return samples;
}

std::uint64_t PzxDecoder::bit_in_batch(std::size_t offset) const {
  // Walks the batch again up to that pulse, from where it began; the clock is not needed.
  PzxPulseCursor again = batch_start_;
  // Takes offset + 1 pulses, so for offset 0 the cursor has just passed the batch's first pulse.
  for (std::size_t i = 0; i <= offset; ++i) again.next();
  return again.bit();
}

PzxMark PzxDecoder::place_near(std::uint64_t target) {
  const PzxMark mark = cursor_.skip_while(
      [&](std::uint64_t t_states) { return clock_->position(t_states) <= target; });
  total_ = clock_->at(mark.t_states);
  // Levels alternate, so an odd number of skipped pulses flips the start level: 3 skipped from
  // high leaves the next one low.
  level_ = start_level_ != (mark.pulses % 2 == 1);
  return mark;
}

PzxWaveform::PzxWaveform(ConfigRef config, std::shared_ptr<const PzxPulses> pulses)
    : PulseTrainWaveform(
          config, PzxTrainPulses(
                      PzxDecoder(pulses, std::make_shared<const CswEdgeClock>(*config, kClockRate)),
                      pulses->pulse_count)),
      pulses_(pulses),
      total_samples_(train_.pulses().decoder().clock().position(pulses->t_states)),
      short_pulse_(pulse_samples(*this->config(), kRomZeroBitPulse)) {}

std::optional<Duration> PzxWaveform::duration() const {
  return samples_duration(*config(), total_samples_);
}

SeekResult PzxWaveform::seek_to(Duration position) {
  const std::uint64_t target = sample_at(*config(), position);
  if (target >= total_samples_) {
    train_.finish();
    return {};
  }
  PzxTrainPulses& pulses = train_.pulses();
  const PzxMark mark = pulses.decoder().place_near(target);
  const std::uint64_t start = pulses.decoder().clock().position(mark.t_states);
  // Empties the batch; otherwise pulses decoded before the seek could still be served for their
  // old indexes.
  pulses.place(mark.pulses, start);
  train_.land(mark.pulses, start, target);
  return {};
}

std::string PzxWaveform::text() const {
  return fmt::format("PZXWaveform:    {:>6} / {:>6} pulses", train_.index(),
                     train_.pulses().count());
}

std::size_t PzxWaveform::picture_cells(std::span<PictureCell> out) const {
  return pulse_cells_in_order(train_.pulses(), train_.index(), short_pulse_, out);
}

std::optional<DataView> PzxWaveform::data_view() const {
  if (!pulses_->data_block) return std::nullopt;
  std::uint64_t bit = pulses_->data.bit_counts().bits;
  if (!train_.at_end()) {
    const PzxTrainPulses& pulses = train_.pulses();
    // The result is dropped: the call makes sure the batch holds the current pulse, so the offset
    // below falls inside it.
    pulses.pulse(train_.index());
    bit = pulses.decoder().bit_in_batch(
        static_cast<std::size_t>(train_.index() - pulses.batch_first()));
  }
  // Bit 19 gives byte 2, bit 3.
  return DataView{pulses_->data, bit / 8, static_cast<std::uint8_t>(bit % 8)};
}

}  // namespace zarvel
