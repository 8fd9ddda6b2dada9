/*
 * Turns the bodies of PZX blocks into PzxPulses, and prints and plays the blocks from that one
 * structure. Each reader claims bytes from a Budget made from the block's size before it reads
 * them, fills in the pulses, calls summarise() and then hands them over as a shared pointer to
 * const. From then on the text, waveform and level functions only read them. The skipped block has
 * no pulses, only a tag and a size to print.
 */
#include "tape/blocks/pzx_blocks.h"

#include <utility>

#include <fmt/format.h>

#include "record/budget.h"
#include "record/record_reader.h"
#include "tape/blocks/data_block_details.h"
#include "text/display_text.h"
#include "waveform/pzx_waveform.h"

namespace zarvel {
namespace {

// Marks a high starting level in a data block's bit count and in a pause's duration; the other 31
// bits hold the number itself.
constexpr std::uint32_t kHighBit = 0x80000000;

const char* level_name(bool level) { return level ? "high" : "low"; }

// An empty list prints as "none", so a bit value without pulses still shows in the text.
std::string joined(const std::vector<std::uint16_t>& pulses) {
  return pulses.empty() ? "none" : fmt::format("{}", fmt::join(pulses, ","));
}

// One pulse entry: count 1 and a 15-bit length; a first word above 0x8000 is a count
// (the low 15 bits) with the length following; a length word with its top bit set holds
// the high 15 bits of a 31-bit length, the low 16 following.
ReadResult<PulseRun> read_pulse_run(TapeReader& reader, Budget& budget) {
  RecordReader record(reader, "PulseRun");
  PulseRun run{.count = 1};
  std::uint16_t word = 0;
  if (!record.field("duration", budget.take(2)) ||
      !record.field("duration", reader.read_u16(), word)) {
    return record.failure();
  }
  // Strictly above: 0x8000 itself is no count but a long length whose high bits are 0. The words
  // 0x8003, 0x0100 give 3 pulses of 256 T-states.
  if (word > 0x8000) {
    run.count = word & 0x7FFF;
    if (!record.field("duration", budget.take(2)) ||
        !record.field("duration", reader.read_u16(), word)) {
      return record.failure();
    }
  }
  run.t_states = word;
  // This tests the latest word, which is the one after the count if there was a count. A length
  // over 65535 therefore needs a count word in front, even for one pulse: 0x8001, 0x8001, 0x0002
  // give count 1 and 0x10002 = 65538 T-states.
  if (word >= 0x8000) {
    std::uint16_t low = 0;
    if (!record.field("duration_low", budget.take(2)) ||
        !record.field("duration_low", reader.read_u16(), low)) {
      return record.failure();
    }
    run.t_states = std::uint32_t{word & 0x7FFFu} << 16 | low;
  }
  return run;
}

// The three block_waveforms overloads end here. They ignore the incoming level because the pulses
// carry their own.
std::vector<WaveformPtr> pulse_waveforms(const std::shared_ptr<const PzxPulses>& pulses,
                                         const ConfigRef& config) {
  std::vector<WaveformPtr> waveforms;
  waveforms.push_back(std::make_unique<PzxWaveform>(config, pulses));
  return waveforms;
}

}  // namespace

ReadResult<PzxPulseBlock> read_PzxPulseBlock(TapeReader& reader, std::uint32_t size) {
  RecordReader record(reader, "PZX pulse block");
  auto pulses = std::make_shared<PzxPulses>();
  Budget budget(size);
  // The body holds no count of runs, so the size alone ends the loop. All entries draw on the same
  // budget, and a size of 0 gives a block without runs.
  while (budget.left() > 0) {
    PulseRun run;
    if (!record.field("pulses", read_pulse_run(reader, budget), run)) return record.failure();
    pulses->runs.push_back(run);
  }
  pulses->summarise();
  return PzxPulseBlock{std::move(pulses)};
}

ReadResult<PzxDataBlock> read_PzxDataBlock(TapeReader& reader, std::uint32_t size) {
  RecordReader record(reader, "PZX data block");
  auto pulses = std::make_shared<PzxPulses>();
  Budget budget(size);
  std::uint32_t bits = 0;
  std::uint8_t zero_pulses = 0;
  std::uint8_t one_pulses = 0;
  std::vector<std::uint8_t> bytes;
  // The first 8 bytes claimed cover the bit count (4), the tail (2) and the two pulse counts (1
  // each). The pulse lists then take 2 bytes a pulse, the list for 0 first. With two pulses for
  // each bit value and 19 data bytes the body is 8 + 4 + 4 + 19 = 35 bytes.
  if (!record.field("bits", budget.take(8)) || !record.field("bits", reader.read_u32(), bits) ||
      !record.field("tail", reader.read_u16(), pulses->tail) ||
      !record.field("zero_pulses", reader.read_u8(), zero_pulses) ||
      !record.field("one_pulses", reader.read_u8(), one_pulses) ||
      !record.field("zero_pulses", budget.take(2 * std::uint64_t{zero_pulses})) ||
      !record.field("zero_pulses", reader.read_u16s(zero_pulses), pulses->bit_pulses[0]) ||
      !record.field("one_pulses", budget.take(2 * std::uint64_t{one_pulses})) ||
      !record.field("one_pulses", reader.read_u16s(one_pulses), pulses->bit_pulses[1])) {
    return record.failure();
  }
  // The level must be taken before the next line clears its bit; only then is bits a plain count.
  pulses->start_level = (bits & kHighBit) != 0;
  bits &= ~kHighBit;
  // Rounds up to whole bytes: 152 bits take 19 bytes, all 8 bits of the last one used; 153 take
  // 20, with 1 bit used in the last.
  const std::uint64_t length = (std::uint64_t{bits} + 7) / 8;
  if (!record.field("data", budget.take(length)) ||
      !record.field("data", reader.read_bytes(length), bytes)) {
    return record.failure();
  }
  // Bytes after the data belong to no field; the block's size steps over them.
  const auto used_bits = static_cast<std::uint8_t>(bits % 8 == 0 ? 8 : bits % 8);
  pulses->data = DataPayload(std::move(bytes), used_bits);
  pulses->data_block = true;
  // Comes last, once the bits, pulse lists, tail and level are all in place.
  pulses->summarise();
  return PzxDataBlock{std::move(pulses)};
}

ReadResult<PzxPauseBlock> read_PzxPauseBlock(TapeReader& reader, std::uint32_t size) {
  RecordReader record(reader, "PZX pause block");
  Budget budget(size);
  std::uint32_t duration = 0;
  if (!record.field("duration", budget.take(4)) ||
      !record.field("duration", reader.read_u32(), duration)) {
    return record.failure();
  }
  auto pulses = std::make_shared<PzxPulses>();
  pulses->start_level = (duration & kHighBit) != 0;
  // The pause is a single pulse at the level in the top bit. It is added even when the duration is
  // 0.
  pulses->runs.push_back({.count = 1, .t_states = duration & ~kHighBit});
  pulses->summarise();
  return PzxPauseBlock{std::move(pulses)};
}

std::string block_text(const PzxPulseBlock& block) {
  return fmt::format("PZXPulses: {} pulses in {} runs ({} T-states)", block.pulses->pulse_count,
                     block.pulses->runs.size(), block.pulses->t_states);
}

std::string block_text(const PzxDataBlock& block) {
  const PzxPulses& pulses = *block.pulses;
  return fmt::format("PZXData: {:5} bytes, {} bits from {} (0: {}; 1: {}; tail {})",
                     pulses.data.length(), pulses.data.bit_counts().bits,
                     level_name(pulses.start_level), joined(pulses.bit_pulses[0]),
                     joined(pulses.bit_pulses[1]), pulses.tail);
}

std::string block_text(const PzxPauseBlock& block) {
  const std::uint64_t t_states = block.pulses->t_states;
  // 3500 T-states make a millisecond, so 3500000 print as 1000.0ms. The rate is fixed here and
  // does not come from a ConfigRef.
  return fmt::format("PZXPause: {} T-states ({:.1f}ms) {}", t_states,
                     static_cast<double>(t_states) / 3500.0, level_name(block.pulses->start_level));
}

std::string block_text(const PzxUnknownBlock& block) {
  return fmt::format("PZXUnknownBlock: '{}', {} bytes skipped", tape_text(block.tag), block.size);
}

std::vector<WaveformPtr> block_waveforms(const PzxPulseBlock& block, const ConfigRef& config,
                                         bool) {
  return pulse_waveforms(block.pulses, config);
}
std::vector<WaveformPtr> block_waveforms(const PzxDataBlock& block, const ConfigRef& config, bool) {
  return pulse_waveforms(block.pulses, config);
}
std::vector<WaveformPtr> block_waveforms(const PzxPauseBlock& block, const ConfigRef& config,
                                         bool) {
  return pulse_waveforms(block.pulses, config);
}

// Each block sets its own first level; the next one would start where the last pulse flips to.
bool block_end_level(const PzxPulseBlock& block, const ConfigRef&, bool) {
  return block.pulses->end_level();
}
bool block_end_level(const PzxDataBlock& block, const ConfigRef&, bool) {
  return block.pulses->end_level();
}
bool block_end_level(const PzxPauseBlock& block, const ConfigRef&, bool) {
  return block.pulses->end_level();
}

void block_details(const PzxDataBlock& block, LineSink& sink) {
  add_data_block_details(block.pulses->data.bytes(), sink);
}

}  // namespace zarvel
