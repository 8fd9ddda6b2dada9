/*
 * Builds tape files in memory from block images. tape_image picks the format and appends each
 * block to one Bytes buffer; the first block that cannot be stored turns the whole result into an
 * error that gives its number, counted from 1. TZX stores pulse stretches as compressed
 * recordings: pulses_in_samples turns T-states into sample counts, and CswEncoder packs and
 * deflates them. PZX stores pulses directly, so its writers track the signal level from one part
 * to the next. For an encoder the order is add for each pulse, then finish once; csw_file_image
 * puts a file header before such a stream.
 */
#include "tape/tape_writer.h"

#include <zlib.h>

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "tape/csw_file.h"

namespace zarvel {
namespace {

// T-states per second; a millisecond is 3500 of them.
constexpr std::uint32_t kClockHz = 3'500'000;

// Writes integers low byte first. Each writer drops the bits above its width, and the wider ones
// rely on that: u24(0x012345) passes the full value to u16, which stores 45 23, and then adds 01.
class Bytes {
 public:
  void u8(std::uint32_t value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
  void u16(std::uint32_t value) {
    u8(value);
    u8(value >> 8);
  }
  void u24(std::uint32_t value) {
    u16(value);
    u8(value >> 16);
  }
  void u32(std::uint32_t value) {
    u16(value);
    u16(value >> 16);
  }
  void text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void append(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  // Moves the buffer out, so it is the last call on an object.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The pulses in samples at `rate`: each edge at the rounded running total, so no error adds up.
template <typename Sink>
void pulses_in_samples(const PulsesImage& image, Sink&& sink) {
  std::uint64_t t_states = 0;
  std::uint64_t edge = 0;
  for (const std::uint32_t pulse : image.pulses) {
    t_states += pulse;
    // Adding half the clock rounds to the nearest sample. At 44100 Hz, three pulses of 855
    // T-states put edges at 11, 22 and 32, so the sink gets 11, 11 and 10; rounding each pulse
    // alone would give 33 in all. A pulse that reaches no new sample is not passed on, but its
    // time stays in the total.
    const std::uint64_t next = (t_states * image.sample_rate + kClockHz / 2) / kClockHz;
    if (next > edge) sink(static_cast<std::uint32_t>(next - edge));
    edge = std::max(edge, next);
  }
}

tl::expected<void, std::string> write_tzx_block(Bytes& out, const BlockImage& block) {
  if (const auto* data = std::get_if<DataBlockImage>(&block)) {
    // Block 0x10 has no room for timings or used bits, and its length has 16 bits. Standard data
    // of 70000 bytes is therefore written as a 0x11 block with its timings spelled out.
    if (data->standard && data->used_bits == 8 && data->data.size() <= 0xFFFF) {
      out.u8(0x10);
      out.u16(data->pause_ms);
      out.u16(static_cast<std::uint32_t>(data->data.size()));
    } else {
      // The length field below has 24 bits.
      if (data->data.size() > 0xFFFFFF) return tl::unexpected(std::string("more than 16 MiB"));
      out.u8(0x11);
      for (const std::uint16_t value :
           {data->pilot, data->sync1, data->sync2, data->zero, data->one, data->pilot_pulses}) {
        out.u16(value);
      }
      out.u8(data->used_bits);
      out.u16(data->pause_ms);
      out.u24(static_cast<std::uint32_t>(data->data.size()));
    }
    out.append(data->data);
    return {};
  }
  const auto& pulses = std::get<PulsesImage>(block);
  CswEncoder encoder;
  // The block's first pulse starts with an edge from the level before it; a pulse of one
  // sample at the other level first would shift it, so the level is left to the player.
  pulses_in_samples(pulses, [&](std::uint32_t samples) { encoder.add(samples); });
  const std::uint32_t count = encoder.pulses();
  auto zrle = encoder.finish();
  if (!zrle) return tl::unexpected(std::move(zrle.error()));
  out.u8(0x18);
  // The length counts what follows it: 2 bytes of pause, 3 of rate, 1 of compression and 4 of
  // pulse count, 10 in all, plus the stream.
  out.u32(static_cast<std::uint32_t>(10 + zrle->size()));
  out.u16(pulses.pause_ms);
  out.u24(pulses.sample_rate);
  out.u8(2);
  out.u32(count);
  out.append(*zrle);
  return {};
}

// PULS: runs of equal pulses; a count or a long duration takes the longer forms.
void write_puls(Bytes& out, std::span<const std::uint32_t> pulses, bool first_level_high) {
  Bytes body;
  if (first_level_high) body.u16(0);  // a pulse of no length flips the low start level
  for (std::size_t i = 0; i < pulses.size();) {
    std::size_t count = 1;
    // The count shares its word with the marker bit 0x8000, so a run stops at 32767 and the rest
    // starts a new one.
    while (i + count < pulses.size() && pulses[i + count] == pulses[i] && count < 0x7FFF) {
      ++count;
    }
    const std::uint32_t duration = std::min<std::uint32_t>(pulses[i], 0x7FFFFFFF);
    // A long duration also sets the top bit of its first word, so it needs a count word before it
    // even for a single pulse, or that word would be taken for a count. 8063 pulses of 2168 give
    // 0x9F7F 0x0878; one of 100000 gives 0x8001 0x8001 0x86A0.
    if (count > 1 || duration >= 0x8000) body.u16(0x8000 | count);
    if (duration < 0x8000) {
      body.u16(duration);
    } else {
      body.u16(0x8000 | (duration >> 16));
      body.u16(duration & 0xFFFF);
    }
    i += count;
  }
  const std::vector<std::uint8_t> bytes = body.take();
  out.text("PULS");
  out.u32(static_cast<std::uint32_t>(bytes.size()));
  out.append(bytes);
}

// A pause held at `high`: the level opposite the last pulse's, so that pulse ends with an edge.
void write_paus(Bytes& out, std::uint16_t pause_ms, bool high) {
  if (pause_ms == 0) return;
  out.text("PAUS");
  out.u32(4);
  // The longest pause, 65535 ms, is 229,372,500 T-states, which leaves bit 31 free for the level.
  out.u32(static_cast<std::uint32_t>(pause_ms) * (kClockHz / 1000) | (high ? 0x80000000u : 0));
}

void write_pzx_block(Bytes& out, const BlockImage& block) {
  if (const auto* data = std::get_if<DataBlockImage>(&block)) {
    std::vector<std::uint32_t> pulses(data->pilot_pulses, data->pilot);
    pulses.push_back(data->sync1);
    pulses.push_back(data->sync2);
    write_puls(out, pulses, data->first_level_high);
    // The pilot and sync pulses are an even number when the pilot count is even.
    const bool data_level_high = data->first_level_high == (data->pilot_pulses % 2 == 0);
    const std::uint64_t bits =
        data->data.empty() ? 0 : (data->data.size() - 1) * 8 + data->used_bits;
    Bytes body;
    body.u32(static_cast<std::uint32_t>(bits) | (data_level_high ? 0x80000000u : 0));
    body.u16(0);  // no tail
    // Pulses per zero bit and per one bit; the two pairs of durations that follow must match these
    // counts.
    body.u8(2);
    body.u8(2);
    body.u16(data->zero);
    body.u16(data->zero);
    body.u16(data->one);
    body.u16(data->one);
    body.append(data->data);
    const std::vector<std::uint8_t> bytes = body.take();
    out.text("DATA");
    out.u32(static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes);
    // Two pulses a bit: the last bit ends at the level its first pulse started from.
    write_paus(out, data->pause_ms, data_level_high);
    return;
  }
  const auto& pulses = std::get<PulsesImage>(block);
  write_puls(out, pulses.pulses, pulses.first_level_high);
  // After an odd number of pulses the last has the level of the first: three from low end low, so
  // the pause is high.
  const bool last_high = pulses.first_level_high == (pulses.pulses.size() % 2 == 1);
  write_paus(out, pulses.pause_ms, !last_high);
}

std::string block_kind(const BlockImage& block) {
  if (const auto* data = std::get_if<DataBlockImage>(&block)) {
    return data->standard ? "a standard speed block" : "a turbo block";
  }
  return "a stretch kept as a recording";
}

}  // namespace

tl::expected<std::vector<std::uint8_t>, std::string> tape_image(
    TapeFormat format, std::span<const BlockImage> blocks) {
  Bytes out;
  switch (format) {
    case TapeFormat::Tzx:
      out.text("ZXTape!\x1A");
      out.u8(1);
      out.u8(20);
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (auto written = write_tzx_block(out, blocks[i]); !written) {
          return tl::unexpected(fmt::format("block {}: {}", i + 1, written.error()));
        }
      }
      break;
    case TapeFormat::Tap:
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* data = std::get_if<DataBlockImage>(&blocks[i]);
        // A TAP block stores just length and bytes, so anything it cannot express is refused; the
        // pause is dropped.
        if (!data || !data->standard || data->used_bits != 8) {
          return tl::unexpected(
              fmt::format("block {} is {}: a TAP file holds only standard speed blocks", i + 1,
                          block_kind(blocks[i])));
        }
        if (data->data.size() > 0xFFFF) {
          return tl::unexpected(
              fmt::format("block {} holds {} bytes: a TAP block holds at most 65535", i + 1,
                          data->data.size()));
        }
        out.u16(static_cast<std::uint32_t>(data->data.size()));
        out.append(data->data);
      }
      break;
    case TapeFormat::Pzx:
      out.text("PZXT");
      // The header body is only the version, 1.0, with no information strings.
      out.u32(2);
      out.u8(1);
      out.u8(0);
      for (const BlockImage& block : blocks) write_pzx_block(out, block);
      break;
    case TapeFormat::Csw:
      return tl::unexpected(std::string("a CSW file holds the whole recording, not blocks"));
  }
  return out.take();
}

// `failed_` also means that there is no live zlib stream: it is set when the start fails and after
// each deflateEnd, so the destructor never ends a stream twice. The stream lives on the heap
// because zlib's state points back to it and its address must survive a move.
CswEncoder::CswEncoder() : stream_(std::make_unique<z_stream_s>()) {
  if (deflateInit(stream_.get(), Z_DEFAULT_COMPRESSION) != Z_OK) failed_ = true;
}

// The moved-from encoder is left with a null stream, which the destructor tests for; it must not
// be given more pulses.
CswEncoder::CswEncoder(CswEncoder&&) noexcept = default;

CswEncoder::~CswEncoder() {
  if (stream_ && !failed_) deflateEnd(stream_.get());
}

void CswEncoder::add(std::uint32_t samples) {
  // A zero byte marks the long form, so an empty pulse must not be stored. 300 samples become 00
  // 2C 01 00 00.
  if (samples == 0) return;
  if (samples <= 0xFF) {
    pending_.push_back(static_cast<std::uint8_t>(samples));
  } else {
    pending_.push_back(0);
    for (int i = 0; i < 4; ++i) pending_.push_back(static_cast<std::uint8_t>(samples >> (8 * i)));
  }
  ++pulses_;
  // Compresses in batches of about 64 KiB, so the raw run lengths do not pile up.
  if (pending_.size() >= 1 << 16) deflate_pending(false);
}

void CswEncoder::deflate_pending(bool last) {
  if (failed_) return;
  stream_->next_in = pending_.data();
  stream_->avail_in = static_cast<uInt>(pending_.size());
  std::uint8_t chunk[1 << 14];
  int status = Z_OK;
  do {
    stream_->next_out = chunk;
    stream_->avail_out = sizeof chunk;
    status = deflate(stream_.get(), last ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_ERROR) {
      failed_ = true;
      deflateEnd(stream_.get());
      return;
    }
    out_.insert(out_.end(), chunk, chunk + (sizeof chunk - stream_->avail_out));
  } while (stream_->avail_out == 0 || (last && status != Z_STREAM_END));
  // Cleared only now, because zlib reads straight from this buffer during the loop.
  pending_.clear();
}

// Works once: a second call finds `failed_` set and returns the error.
tl::expected<std::vector<std::uint8_t>, std::string> CswEncoder::finish() {
  deflate_pending(true);
  if (failed_) return tl::unexpected(std::string("zlib could not compress the pulses"));
  deflateEnd(stream_.get());
  failed_ = true;  // ended: nothing more goes in
  return std::move(out_);
}

// `pulses` and `zrle` must come from the same encoder, since the header states the count for the
// stream after it.
std::vector<std::uint8_t> csw_file_image(std::uint32_t sample_rate, bool first_level_high,
                                         std::uint32_t pulses, std::span<const std::uint8_t> zrle) {
  Bytes out;
  out.text(kCswSignature);
  out.u8(2);
  out.u8(0);
  out.u32(sample_rate);
  out.u32(pulses);
  out.u8(2);  // Z-RLE
  out.u8(first_level_high ? 1 : 0);
  out.u8(0);  // no extension
  std::string application = "zarvel";
  // The application name is a fixed field of 16 bytes, so the 6 letters are followed by 10 zeros.
  application.resize(16, '\0');
  out.text(application);
  out.append(zrle);
  return out.take();
}

}  // namespace zarvel
