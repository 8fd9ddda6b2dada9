// Samples per second of the waveform kinds that carry most of a tape's signal, taken one by
// one with `next` (the audio path's reference) and in chunks with `fill` (convert and play).
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "waveform/config.h"
#include "waveform/data_waveform.h"
#include "waveform/direct_waveform.h"
#include "waveform/pause_waveform.h"
#include "waveform/pilot_waveform.h"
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

}  // namespace
}  // namespace zarvel

BENCHMARK_MAIN();
