// Finds blocks in a stream of pulses: a pilot tone (a long run of near-equal pulses), two sync
// pulses, then data bits of two pulses each, told apart by lengths measured on the block itself.
// What does not decode is kept as the pulses it sounded as, and quiet stretches become the
// pause of the block before them.
#ifndef ZARVEL_DECODE_BLOCK_FINDER_H_
#define ZARVEL_DECODE_BLOCK_FINDER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/bit_trellis.h"
#include "decode/edge_detector.h"
#include "decode/pulse_store.h"
#include "decode/sample_history.h"
#include "tape/tape_writer.h"
#include "waveform/config.h"

namespace zarvel {

// A Spectrum block's XOR of all its bytes (turbo loaders mostly keep the ROM's check), or
// every CPC segment's CRC.
enum class Checksum {
  Ok,
  Failed,  // the bytes are kept as read
  // Holds only with doubtful bits read otherwise, a choice among dozens of readings that a
  // one-byte XOR passes wrongly now and then: the bytes are likely those, not surely.
  Likely,
};

// "ok", "failed", "likely".
const char* checksum_name(Checksum checksum);

struct FoundBlock {
  // A DataBlockImage for a decoded block, a PulsesImage for a stretch kept as it sounded.
  BlockImage image;
  double start_seconds = 0;
  double end_seconds = 0;
  // Measured, in T-states, for a data block; the mean of each kind of pulse.
  double pilot = 0, sync1 = 0, sync2 = 0, zero = 0, one = 0;
  std::size_t pilot_pulses = 0;
  std::size_t bits = 0;
  Checksum checksum = Checksum::Failed;
  // Doubtful readings changed because only then the checksum held (0, 1 or 2): a bit read as
  // the other, one pair read as two bits, or a first bit lost in the sync put back. The bytes
  // are then the checksum's choice, which a one-byte checksum makes now and then wrongly.
  std::size_t changed_doubts = 0;
  std::string detail;  // the CPC record's line, safe to show
  float level = 0;     // the mean peak of its pilot pulses (of all pulses when kept raw)

  bool raw() const { return std::holds_alternative<PulsesImage>(image); }
};

class BlockFinder {
 public:
  // `sample_rate` is the recording's: stretches kept raw are stored at it. With `history`
  // (the filtered signal the pulses came from), a block's bits are read from the signal as
  // well, a second reading for a block whose edges noise has broken.
  BlockFinder(Platform platform, std::uint32_t sample_rate, const SampleHistory* history = nullptr);

  void push(const Pulse& pulse);
  // Lets the signal's reading of the block under way catch up with the history.
  void advance() {
    bool running = false;
    for (BitTrellis& reading : readings_) {
      if (reading.running()) reading.advance(*history_);
      running = running || reading.running();
    }
    if (watching_ && !running) end_watch();
  }
  // Ends the recording: a block under way ends there, and the rest is classified.
  void finish();

  const std::vector<FoundBlock>& blocks() const { return blocks_; }
  // Whether the first decoded block's pilot started low (a recording of the other polarity);
  // nullopt before any block.
  std::optional<bool> inverted() const { return inverted_; }
  // What the finder is doing, for a progress view: "searching", "pilot", "data".
  const char* state_name() const;

  static constexpr std::size_t kMinPilotPulses = 200;
  static constexpr double kMinPilot = 300;   // T-states
  static constexpr double kMaxPilot = 6000;  // T-states

 private:
  enum class State { Search, Pilot, Data };

  void search(const Pulse& pulse);
  void pilot(const Pulse& pulse);
  void data(const Pulse& pulse);
  // The block under way did not decode: its pulses join the gap, which is searched again.
  void abandon(const Pulse& pulse);
  // Makes the block of the pulses gathered; false when they hold no bytes.
  bool end_block();
  // Classifies the gap's pulses up to `end` as quiet or kept raw; `next_level` is the level of
  // the pilot that follows, 0 at the recording's end.
  void flush_gap(std::size_t end, float next_level);
  // Classifies the gap's pulses from `from` to `end` against the blocks' `reference` level.
  void flush_range(std::size_t from, std::size_t end, float reference);
  // Keeps the gap's pulses from `first` to `last` as they sounded.
  void keep_raw(std::size_t first, std::size_t last);
  void add_pause(double t_states);
  // Starts the signal's reading once the first bits have shown the block's bit lengths.
  void start_readings();
  void reset_readings() {
    stop_readings();
    readings_started_ = false;
  }
  void stop_readings() {
    for (BitTrellis& reading : readings_) reading.stop();
  }
  // T-states from the recording's start as samples, the signal's reading's measure.
  double samples(double t_states) const { return t_states * sample_rate_ / kClockHz; }
  // Ends the watch on the sound after a block that ended while the signal's reading still
  // heard bits: what it heard on for long enough is sound, not a pause.
  void end_watch();
  // Where the block watched failed and the signal's reading of it, with the sound after,
  // passes its checksum: that reading is the block. Whether it was taken.
  bool join_heard();

  Platform platform_;
  std::uint32_t sample_rate_;
  const SampleHistory* history_;
  // The signal's readings of the block under way: each kind of bit at one level, and on the
  // CPC also at its own (two zeros are told from a one better, runs of zeros worse; either
  // passes where the other fails). The Spectrum's zero bits, further from the band's edge,
  // gain nothing by it.
  std::vector<double> level_weights_;
  std::vector<BitTrellis> readings_;
  bool readings_started_ = false;
  // After a block whose sound went on past its end: from where (T-states), with the signal's
  // reading's count of bits then; and until where the sound was heard.
  bool watching_ = false;
  double watch_from_ = 0;
  std::size_t watch_bits_ = 0;
  std::size_t watch_block_ = 0;
  double watched_zero_ = 0, watched_one_ = 0;  // its bits' pulses, in T-states
  double sounding_from_ = 0, sounding_until_ = 0;
  bool sounding_joined_ = false;  // the sound heard is the end of the block before
  State state_ = State::Search;
  PulseStore gap_;  // pulses since the last block, not yet classified
  std::size_t run_start_ = 0;
  std::size_t run_count_ = 0;
  std::size_t run_misses_ = 0;  // pulses in a row that strayed from the run
  double run_mean_ = 0;
  PulseStore block_;                 // the pulses of the block under way
  std::vector<Pulse> held_;          // pulses after a pilot, until they show it has ended
  std::size_t pilot_again_ = 0;      // pilot pulses in a row since it seemed to end
  std::optional<Pulse> long_pulse_;  // inside the bits, until the next pulse tells what it is
  std::size_t pilot_count_ = 0;
  double pilot_mean_ = 0;
  double pilot_sum_ = 0;
  double peak_sum_ = 0;
  std::vector<FoundBlock> blocks_;
  std::optional<bool> inverted_;
};

}  // namespace zarvel

#endif  // ZARVEL_DECODE_BLOCK_FINDER_H_
