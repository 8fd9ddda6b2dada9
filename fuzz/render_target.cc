// Renders a tape from the fuzzer's bytes as convert and play do: every block's waveforms at
// the level carried from block to block, drained with `fill` and `next`, seeked to a few
// positions, pictured and dumped. A waveform of millions of samples (a long pause, a huge
// pilot) is sampled at its start and near its end only, so one input stays fast. The tape's
// flow is walked too: the walk must end within its cap on blocks of the tape.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <typeindex>
#include <typeinfo>

#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "signal/tape_flow.h"
#include "signal/tape_signal.h"
#include "waveform/config.h"
#include "waveform/duration.h"
#include "waveform/waveform.h"

namespace zarvel {
namespace {

constexpr std::size_t kDrained = 1024;    // samples taken at a waveform's start and near its end
constexpr std::size_t kCompared = 256;    // samples where `fill` is held to `next`
constexpr std::size_t kFullyChecked = 4;  // waveforms per render given every check

// Settings at and beyond the ends of their ranges.
constexpr std::array<Config, 8> kConfigs = {{
    {Platform::ZXSpectrum, 44100, 200, 0},
    {Platform::ZXSpectrum, 0, 200, 0},
    {Platform::ZXSpectrum, 1, 0, 0},
    {Platform::AmstradCPC, 48000, 25, -100},
    {Platform::ZXSpectrum, 4294967295u, 4294967295u, 0},
    {Platform::ZXSpectrum, 44100, 200, 2147483647},
    {Platform::ZXSpectrum, 22050, 45, -2147483647 - 1},
    {Platform::AmstradCPC, 96000, 200, 150},
}};

// `fill` in uneven chunks gives what `next` gives, and both end together.
void check_fill_matches_next(const Waveform& waveform) {
  const WaveformPtr by_fill = waveform.clone();
  const WaveformPtr by_next = waveform.clone();
  std::array<float, kCompared> filled;
  constexpr std::array<std::size_t, 4> kChunks = {1, 7, 100, kCompared - 108};
  std::size_t n = 0;
  bool ended = false;
  for (const std::size_t chunk : kChunks) {
    const std::size_t got = by_fill->fill(std::span(filled).subspan(n, chunk));
    fuzz::require(got <= chunk, "fill wrote past its span");
    n += got;
    if (got < chunk) {
      ended = true;
      break;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<float> sample = by_next->next();
    fuzz::require(sample.has_value(), "next ended before fill");
    fuzz::require(*sample == filled[i], "fill and next give different samples");
  }
  if (ended) {
    fuzz::require(!by_next->next().has_value(), "fill ended before next");
    fuzz::require(by_fill->fill(filled) == 0, "fill went on after its end");
  }
}

// What the play screen reads from a waveform.
void look_at(const Waveform& waveform) {
  (void)waveform.text();
  std::array<PictureCell, 65> cells;
  fuzz::require(waveform.picture_cells(cells) <= cells.size(), "picture cells past the span");
  (void)waveform.has_started();
  if (const auto view = waveform.data_view()) {
    // The hex dump shows the 16-byte row that holds the current byte, within the payload.
    const std::span<const std::uint8_t> bytes = view->payload.bytes();
    const std::uint64_t start = view->byte_index & ~std::uint64_t{0xF};
    volatile std::uint8_t sum = 0;
    for (std::uint64_t i = start; i < std::min<std::uint64_t>(start + 16, bytes.size()); ++i) {
      sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
  }
}

void seek_around(const Waveform& waveform) {
  const Duration length = waveform.duration().value_or(Duration{0});
  const Duration positions[] = {Duration{-1}, Duration{0},
                                length / 3,   minus_or_zero(length, Duration{1}),
                                length,       saturating_add(length, std::chrono::seconds(1)),
                                kMaxDuration};
  std::array<float, 64> samples;
  for (const Duration position : positions) {
    const WaveformPtr copy = waveform.clone();
    (void)copy->seek_to(position);
    look_at(*copy);
    (void)copy->next();
    (void)copy->fill(samples);
    look_at(*copy);
  }
}

// Takes samples from the start, and if the waveform is long, from just before its end.
void drain(Waveform& waveform) {
  std::array<float, kDrained> samples;
  if (waveform.fill(samples) < samples.size()) return;
  look_at(waveform);
  const Duration length = waveform.duration().value_or(Duration{0});
  (void)waveform.seek_to(minus_or_zero(length, std::chrono::milliseconds(1)));
  look_at(waveform);
  for (int i = 0; i < 3; ++i) (void)waveform.next();
  if (waveform.fill(samples) < samples.size()) {
    fuzz::require(!waveform.next().has_value(), "next went on after fill's end");
  }
}

// The tape's flow, followed: the check ends, within its cap, or gives a message; the walk
// stays on blocks of the tape and is as long as the check said. A walk of a million blocks
// costs more than all the rest an input does, so a flow longer than kWalkedWhole blocks is
// walked whole only when `walk_long` says (one input in 64); the start of the order is
// rendered.
constexpr std::size_t kWalkedWhole = std::size_t{1} << 12;

std::vector<std::size_t> followed_order(const TzxData& tape, bool walk_long) {
  const auto flow = tape_flow(tape.blocks, true);
  if (!flow) {
    fuzz::require(!flow.error().empty(), "a flow refused without a message");
    return {};
  }
  fuzz::require(flow->size() <= kMaxFlowBlocks, "the flow walked past its cap");
  const bool whole = walk_long || flow->size() <= kWalkedWhole;
  constexpr std::size_t kRendered = 64;
  std::vector<std::size_t> start;
  std::size_t walked = 0;
  bool inside = true;
  for (const std::size_t index : *flow) {
    inside = inside && index < tape.blocks.size();
    if (start.size() < kRendered) start.push_back(index);
    if (++walked == kRendered && !whole) break;
  }
  fuzz::require(inside, "the flow left the tape");
  fuzz::require(!whole || walked == flow->size(), "the walk is not as long as the checked flow");
  return start;
}

void render(const TzxData& tape, const ConfigRef& config, const std::vector<std::size_t>& order) {
  TapeSignal signal(config);
  std::size_t checked = 0;
  std::vector<std::type_index> kinds_checked;
  for (const std::size_t index : order) {
    std::vector<WaveformPtr> waveforms = signal.next(*tape.blocks[index]);
    fuzz::require(!waveforms.empty(), "a block gave no waveform");
    for (const WaveformPtr& waveform : waveforms) {
      // A tape of hundreds of tiny blocks repeats the same few kinds: the costly checks go
      // to the first waveforms and to the first of each kind, and every one is still drained.
      const Waveform& current = *waveform;
      const std::type_index kind = typeid(current);
      const bool new_kind =
          std::find(kinds_checked.begin(), kinds_checked.end(), kind) == kinds_checked.end();
      if (new_kind) kinds_checked.push_back(kind);
      if (checked++ < kFullyChecked || new_kind) {
        look_at(*waveform);
        check_fill_matches_next(*waveform);
        seek_around(*waveform);
      }
      drain(*waveform);
    }
  }
  // The closing edge the signal ends with where it stands, whether or not that is the end.
  if (WaveformPtr edge = signal.close()) {
    look_at(*edge);
    check_fill_matches_next(*edge);
    seek_around(*edge);
    drain(*edge);
  }
}

}  // namespace

namespace fuzz {

void render_target(std::span<const std::uint8_t> bytes) {
  const auto tape = read_tape(bytes, Reports::Skipped);  // the read_tape target checks them
  if (!tape) return;
  static const ConfigRef standard = make_config();
  const auto file_flow = tape_flow(tape->blocks, false);
  fuzz::require(file_flow.has_value(), "file order refused");
  std::vector<std::size_t> file_order;
  for (const std::size_t index : *file_flow) file_order.push_back(index);
  // One render in file order, with settings picked by the input's last byte: the standard
  // ones for half the inputs, so the common paths get most of the time.
  const std::uint8_t pick = bytes.back();
  render(*tape, pick < 128 ? standard : make_config(kConfigs[pick % kConfigs.size()]), file_order);
  // The flow's order is rendered again only where it differs from the file's.
  const std::vector<std::size_t> followed = followed_order(*tape, pick % 64 == 0);
  if (followed.size() > file_order.size() ||
      !std::equal(followed.begin(), followed.end(), file_order.begin())) {
    render(*tape, standard, followed);
  }
}

}  // namespace fuzz
}  // namespace zarvel
