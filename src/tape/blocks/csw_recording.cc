/*
 * Reads a CSW recording, checks it by decoding the pulses once, and turns it into a pulse waveform
 * followed by a low pause. The summary of that decoding stays in the block, and the text, the
 * waveforms and the end level take their pulse count from it, not from the count the block states.
 * Whether the decoded count is odd or even gives the level of the last pulse, on which the pause's
 * opening edge and the end level depend.
 */
#include "tape/blocks/csw_recording.h"

#include <memory>

#include <fmt/format.h>

#include "record/record_reader.h"
#include "waveform/csw_waveform.h"
#include "waveform/pause_waveform.h"

namespace zarvel {
namespace {

// Pause, sample rate, compression and pulse count.
constexpr std::uint32_t kFixedBytes = 10;

// Lets a plain condition stand as one step in a chain of field reads. The caller builds the text
// even when the condition holds.
ReadResult<void> damaged_unless(bool fine, std::string text) {
  if (fine) return {};
  return tl::unexpected(ReadError::damaged(std::move(text)));
}

template <typename T>
ReadResult<T> damaged_on_error(tl::expected<T, std::string> result) {
  if (result) return std::move(*result);
  return tl::unexpected(ReadError::damaged(std::move(result.error())));
}

}  // namespace

ReadResult<CSWRecording> read_CSWRecording(TapeReader& reader) {
  RecordReader record(reader, "CSWRecording");
  CSWRecording block;
  std::uint8_t compression = 0;
  std::vector<std::uint8_t> bytes;
  // The length check must precede the pulse read: a length of 9 less the 10 fixed bytes would wrap
  // to 4294967295.
  if (!record.field("block_length", reader.read_u32(), block.block_length) ||
      !record.field("block_length",
                    damaged_unless(block.block_length >= kFixedBytes,
                                   fmt::format("{} bytes cannot hold the block's {} fixed ones",
                                               block.block_length, kFixedBytes))) ||
      !record.field("pause", reader.read_u16(), block.pause) ||
      !record.field("sample_rate", reader.read_u24(), block.sample_rate) ||
      !record.field("sample_rate", damaged_unless(block.sample_rate > 0, "a recording at 0 Hz")) ||
      !record.field("compression", reader.read_u8(), compression) ||
      !record.field("compression", damaged_unless(compression == 1 || compression == 2,
                                                  fmt::format("{} is neither RLE (1) nor Z-RLE (2)",
                                                              compression))) ||
      !record.field("stored_pulses", reader.read_u32(), block.stored_pulses) ||
      !record.field("pulses", reader.read_bytes(block.block_length - kFixedBytes), bytes)) {
    return record.failure();
  }
  block.compression = static_cast<CswCompression>(compression);
  block.pulses = DataPayload(std::move(bytes), 8);
  // Decoding needs both the compression and the stored pulses, so it follows their assignment.
  if (!record.field("pulses", damaged_on_error(summarise_csw(block.pulses, block.compression)),
                    block.decoded)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const CSWRecording& block) {
  return fmt::format("CSWRecording: {} pulses at {} Hz, {}, pause {}ms", block.decoded.pulses,
                     block.sample_rate, compression_name(block.compression), block.pause);
}

void block_details(const CSWRecording& block, LineSink& sink) {
  if (block.stored_pulses == block.decoded.pulses) return;
  sink.add_line(fmt::format("PulseCount: the block says {}, its data holds {}", block.stored_pulses,
                            block.decoded.pulses));
}

namespace {

// The level of the last pulse is the start level after an odd count.
bool ends_opposite(const CSWRecording& block) { return block.decoded.pulses % 2 == 0; }

}  // namespace

std::vector<WaveformPtr> block_waveforms(const CSWRecording& block, const ConfigRef& config,
                                         bool start_level) {
  // A level stated by the recording overrides the caller's; block_end_level applies the same rule,
  // so the two agree.
  start_level = block.first_level.value_or(start_level);
  std::vector<WaveformPtr> waveforms;
  waveforms.push_back(std::make_unique<CswWaveform>(config, block.sample_rate, block.compression,
                                                    block.pulses, block.decoded, start_level));
  // A low pause after a low pulse would only lengthen it: the pause then opens with an edge.
  const bool last = ends_opposite(block) ? !start_level : start_level;
  auto pause = PauseWaveform::low(config, block.pause);
  // Two pulses from a high start end low, so the pause gets its edge; three end high and need
  // none. Without pulses there is nothing to set the pause apart from.
  if (block.decoded.pulses > 0 && !last) pause->open_with_edge(true);
  waveforms.push_back(std::move(pause));
  return waveforms;
}

bool block_end_level(const CSWRecording& block, const ConfigRef&, bool start_level) {
  if (block.pause != 0) return true;
  start_level = block.first_level.value_or(start_level);
  // One pulse from a high start ends high, so the result is low; after two it is high. No pulses
  // leave the start level.
  return ends_opposite(block) ? start_level : !start_level;
}

}  // namespace zarvel
