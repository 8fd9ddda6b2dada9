/*
 * Reads a counted list of 16-bit pulse lengths, shows a shortened form of it, and turns the full
 * list into one waveform.
 */
#include "tape/blocks/pulse_sequence.h"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "record/record_reader.h"
#include "waveform/pulse_sequence_waveform.h"

namespace zarvel {

ReadResult<PulseSequence> read_PulseSequence(TapeReader& reader) {
  RecordReader record(reader, "PulseSequence");
  PulseSequence block;
  if (!record.field("length", reader.read_u8(), block.length) ||
      !record.field("pulse_lengths", reader.read_u16s(block.length), block.pulse_lengths)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const PulseSequence& block) {
  constexpr std::size_t kShown = 12;
  std::string text = fmt::format("PulseSequence: {} pulses", block.length);
  // Returning here keeps an empty sequence from showing empty parentheses.
  if (block.pulse_lengths.empty()) return text;
  const std::span<const std::uint16_t> pulses = block.pulse_lengths;
  // With 13 pulses, 12 are shown and ", ..." follows; the minimum keeps first() within a shorter
  // list.
  text += fmt::format(" ({}", fmt::join(pulses.first(std::min(pulses.size(), kShown)), ", "));
  if (pulses.size() > kShown) text += ", ...";
  return text + ")";
}

std::vector<WaveformPtr> block_waveforms(const PulseSequence& block, const ConfigRef& config,
                                         bool start_level) {
  std::vector<WaveformPtr> waveforms;
  // The caller's start level is passed on, and even an empty sequence gives one waveform.
  waveforms.push_back(
      std::make_unique<PulseSequenceWaveform>(config, block.pulse_lengths, start_level));
  return waveforms;
}

}  // namespace zarvel
