// A single-channel sample source for one stretch of a block's signal (a pilot tone, the
// sync pulses, the data bits, a pause, a direct recording). One thread at a time.
#ifndef ZARVEL_WAVEFORM_WAVEFORM_H_
#define ZARVEL_WAVEFORM_WAVEFORM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "record/data.h"
#include "waveform/config.h"
#include "waveform/duration.h"

namespace zarvel {

// Samples: +1 high, -1 low, 0 silence.
inline constexpr float kHigh = 1.0f;
inline constexpr float kLow = -1.0f;
inline constexpr float kSilence = 0.0f;
inline float level_sample(bool level) { return level ? kHigh : kLow; }

// The kind cannot seek (only EmptyWaveform); callers ignore it.
struct SeekNotSupported {};
using SeekResult = tl::expected<void, SeekNotSupported>;

// One character cell of the pulse picture the play screen draws from the current position.
// A cell with `if_room` is drawn only while the picture has room; one without it goes with the
// cell before it (the second cell of a pilot pulse), so a picture may end one past its width.
struct PictureCell {
  bool level = false;
  bool if_room = true;
};

// The byte being played by a data waveform.
struct DataView {
  DataPayload payload;           // shares the bytes
  std::uint64_t byte_index = 0;  // current pulse div 16
  std::uint8_t bit_index = 0;    // 0 = most significant: (current pulse div 2) mod 8
};

class Waveform {
 public:
  virtual ~Waveform() = default;

  // The next sample; nullopt at the end and on every call after it. Allocates nothing.
  virtual std::optional<float> next() = 0;
  // Writes up to out.size() samples, the same ones `next` would give; returns how many
  // (fewer only at the end). The base loops `next`; kinds fill runs of equal samples.
  virtual std::size_t fill(std::span<float> out);

  // Playing time of the whole waveform from its start, whatever the position.
  virtual std::optional<Duration> duration() const = 0;
  // Moves to `position` from the waveform's start.
  virtual SeekResult seek_to(Duration position) = 0;
  // One-line description for inspect and the play screen.
  virtual std::string text() const = 0;
  // An independent copy at the same position and level, sharing the Config and bytes.
  virtual std::unique_ptr<Waveform> clone() const = 0;
  // True once the position is no longer the very start.
  virtual bool has_started() const = 0;
  // The picture cells from the current position, as many as fit in `out`; returns how many.
  // Kinds the play screen does not draw give none.
  virtual std::size_t picture_cells(std::span<PictureCell> out) const;
  // The byte being played; only data waveforms have one.
  virtual std::optional<DataView> data_view() const;

  const ConfigRef& config() const { return config_; }

 protected:
  explicit Waveform(ConfigRef config) : config_(std::move(config)) {}
  Waveform(const Waveform&) = default;  // a kind clones with std::make_unique<Kind>(*this)
  Waveform& operator=(const Waveform&) = delete;

 private:
  ConfigRef config_;
};

using WaveformPtr = std::unique_ptr<Waveform>;

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_WAVEFORM_H_
