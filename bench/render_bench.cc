// Samples per second of the waveform kinds that carry most of a tape's signal, taken one by
// one with `next` (the audio path's reference) and in chunks with `fill` (convert and play).
// The generalized data, PZX and CSW kinds play the data kind's bytes, so their rates compare.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "waveform/config.h"
#include "waveform/csw_waveform.h"
#include "waveform/data_waveform.h"
#include "waveform/direct_waveform.h"
#include "waveform/generalized_waveform.h"
#include "waveform/pause_waveform.h"
#include "waveform/pilot_waveform.h"
#include "waveform/pzx_waveform.h"
#include "waveform/rom_timing.h"

namespace zarvel {
namespace {

constexpr std::size_t kChunk = 4096;

// A screen's worth of bytes, neither all zeros nor all ones.
DataPayload random_payload() {
  std::mt19937 engine(1);
  std::vector<std::uint8_t> bytes(6912);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(engine());
  return DataPayload(std::move(bytes), 8);
}

WaveformPtr pilot() {
  return std::make_unique<PilotWaveform>(make_config(), kRomPilotPulse, kRomHeaderPilotPulses,
                                         true);
}
WaveformPtr data() {
  return std::make_unique<DataWaveform>(make_config(), kRomZeroBitPulse, kRomOneBitPulse,
                                        random_payload(), true);
}
WaveformPtr pause() { return PauseWaveform::low(make_config(), 65535); }
// 79 T-states: one sample per recorded bit at 44100, the hardest case for runs.
WaveformPtr direct() {
  return std::make_unique<DirectWaveform>(make_config(), 79, random_payload());
}

// The same bytes as data symbols of one bit, ROM timings.
WaveformPtr generalized() {
  auto stream = std::make_shared<SymbolStream>();
  stream->kind = SymbolStream::Kind::Packed;
  stream->table = {{SymbolStart::Edge, {855, 855}}, {SymbolStart::Edge, {1710, 1710}}};
  stream->bits = 1;
  stream->packed = random_payload();
  stream->symbol_count = 8 * stream->packed.bytes().size();
  stream->summarise();
  return std::make_unique<GeneralizedWaveform>(make_config(), stream, false);
}

// The same bytes as a PZX data block, ROM timings.
WaveformPtr pzx() {
  auto pulses = std::make_shared<PzxPulses>();
  pulses->bit_pulses = {std::vector<std::uint16_t>{855, 855},
                        std::vector<std::uint16_t>{1710, 1710}};
  pulses->data = random_payload();
  pulses->tail = 945;
  pulses->summarise();
  return std::make_unique<PzxWaveform>(make_config(), std::move(pulses));
}

// The same bits recorded at 44100 Hz as run-length bytes, 11 and 22 samples a pulse.
std::vector<std::uint8_t> recorded_payload() {
  std::vector<std::uint8_t> rle;
  for (const std::uint8_t byte : random_payload().bytes()) {
    for (int bit = 7; bit >= 0; --bit) rle.insert(rle.end(), 2, (byte >> bit) & 1 ? 22 : 11);
  }
  return rle;
}

WaveformPtr csw(CswCompression compression) {
  std::vector<std::uint8_t> stored = recorded_payload();
  if (compression == CswCompression::ZRle) {
    uLongf size = compressBound(static_cast<uLong>(stored.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, stored.data(), static_cast<uLong>(stored.size()), 9);
    packed.resize(size);
    stored = std::move(packed);
  }
  DataPayload pulses(std::move(stored), 8);
  const CswSummary decoded = summarise_csw(pulses, compression).value();
  return std::make_unique<CswWaveform>(make_config(), 44100, compression, pulses, decoded, true);
}
WaveformPtr csw_rle() { return csw(CswCompression::Rle); }
WaveformPtr csw_zrle() { return csw(CswCompression::ZRle); }

// A played-out waveform is replaced by a fresh clone, as the player does.
void by_next(benchmark::State& state, const std::function<WaveformPtr()>& make) {
  const WaveformPtr pristine = make();
  WaveformPtr wave = pristine->clone();
  std::int64_t samples = 0;
  for (auto _ : state) {
    float sum = 0;
    for (std::size_t i = 0; i < kChunk; ++i) {
      std::optional<float> sample = wave->next();
      if (!sample) {
        wave = pristine->clone();
        sample = wave->next();
      }
      sum += *sample;
    }
    benchmark::DoNotOptimize(sum);
    samples += kChunk;
  }
  state.SetItemsProcessed(samples);
}

void by_fill(benchmark::State& state, const std::function<WaveformPtr()>& make) {
  const WaveformPtr pristine = make();
  WaveformPtr wave = pristine->clone();
  std::array<float, kChunk> chunk{};
  std::int64_t samples = 0;
  for (auto _ : state) {
    const std::size_t n = wave->fill(chunk);
    if (n < chunk.size()) wave = pristine->clone();
    benchmark::DoNotOptimize(chunk.data());
    benchmark::ClobberMemory();
    samples += static_cast<std::int64_t>(n);
  }
  state.SetItemsProcessed(samples);
}

BENCHMARK_CAPTURE(by_next, pilot, pilot);
BENCHMARK_CAPTURE(by_fill, pilot, pilot);
BENCHMARK_CAPTURE(by_next, data, data);
BENCHMARK_CAPTURE(by_fill, data, data);
BENCHMARK_CAPTURE(by_next, pause, pause);
BENCHMARK_CAPTURE(by_fill, pause, pause);
BENCHMARK_CAPTURE(by_next, direct, direct);
BENCHMARK_CAPTURE(by_fill, direct, direct);
BENCHMARK_CAPTURE(by_next, generalized, generalized);
BENCHMARK_CAPTURE(by_fill, generalized, generalized);
BENCHMARK_CAPTURE(by_next, pzx, pzx);
BENCHMARK_CAPTURE(by_fill, pzx, pzx);
BENCHMARK_CAPTURE(by_next, csw_rle, csw_rle);
BENCHMARK_CAPTURE(by_fill, csw_rle, csw_rle);
BENCHMARK_CAPTURE(by_next, csw_zrle, csw_zrle);
BENCHMARK_CAPTURE(by_fill, csw_zrle, csw_zrle);

}  // namespace
}  // namespace zarvel

BENCHMARK_MAIN();
