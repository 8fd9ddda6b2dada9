// The pulses of a CSW recording as stored: one byte per pulse length in samples of the
// recording, a 0 byte followed by a 4-byte length for longer ones; plain (RLE) or as one zlib
// stream (Z-RLE). They are kept as stored and decoded in order whenever they are played, so
// memory does not grow with the length of the recording.
#ifndef ZARVEL_RECORD_CSW_PULSES_H_
#define ZARVEL_RECORD_CSW_PULSES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "record/data.h"

struct z_stream_s;

namespace zarvel {

enum class CswCompression : std::uint8_t { Rle = 1, ZRle = 2 };

// "RLE" or "Z-RLE".
const char* compression_name(CswCompression compression);

// Gives the stored pulse lengths in order. Z-RLE is inflated a small window at a time; a copy
// carries on from the same place independently.
class CswPulseReader {
 public:
  CswPulseReader(DataPayload bytes, CswCompression compression);
  CswPulseReader(const CswPulseReader& other);
  CswPulseReader(CswPulseReader&&) noexcept;
  CswPulseReader& operator=(const CswPulseReader&) = delete;
  ~CswPulseReader();

  // The next pulse length; nullopt after the last; an error text when the bytes do not
  // decode (a cut 4-byte length, a zlib stream that does not inflate or ends early).
  tl::expected<std::optional<std::uint32_t>, std::string> next();
  // The next pulses' lengths into `lengths`, as `next` gives them; fewer than asked, how many
  // were read, at the end of the pulses or where they fail to decode (`next` then tells
  // which). One-byte lengths are taken straight from the bytes.
  std::size_t read(std::span<std::uint32_t> lengths);
  // Back to the first pulse.
  void restart();

 private:
  // The next stored byte; -1 at the end.
  tl::expected<int, std::string> next_byte();
  tl::expected<void, std::string> inflate_more();

  struct StreamEnd {
    void operator()(z_stream_s* stream) const;
  };

  DataPayload bytes_;
  CswCompression compression_;
  std::size_t position_ = 0;  // RLE: the next byte
  // Z-RLE: the inflater (made on first use) and the window of inflated bytes.
  std::unique_ptr<z_stream_s, StreamEnd> stream_;
  std::array<std::uint8_t, 4096> window_;
  std::size_t window_size_ = 0;
  std::size_t window_position_ = 0;
  bool stream_ended_ = false;
};

// What one decoding pass over the stored pulses found.
struct CswSummary {
  std::uint64_t pulses = 0;
  std::uint64_t samples = 0;  // of the recording, all pulses together
};

// Decodes every pulse once, to check the bytes and count them, in fixed memory.
tl::expected<CswSummary, std::string> summarise_csw(const DataPayload& bytes,
                                                    CswCompression compression);

}  // namespace zarvel

#endif  // ZARVEL_RECORD_CSW_PULSES_H_
