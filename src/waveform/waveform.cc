#include "waveform/waveform.h"

namespace zarvel {

std::size_t Waveform::fill(std::span<float> out) {
  std::size_t n = 0;
  while (n < out.size()) {
    const std::optional<float> sample = next();
    if (!sample) break;
    out[n++] = *sample;
  }
  return n;
}

std::size_t Waveform::skip(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!next()) return n - i;
  }
  return 0;
}

std::optional<float> Waveform::skip_then_next(std::size_t n) {
  skip(n);
  return next();
}

std::string Waveform::visual(std::size_t) const { return {}; }

std::optional<DataView> Waveform::data_view() const { return std::nullopt; }

}  // namespace zarvel
