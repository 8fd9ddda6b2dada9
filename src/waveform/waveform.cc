/*
 * Gives waveform kinds their default behaviour: filling a buffer sample by sample, and having no
 * picture cells or data view.
 */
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

std::size_t Waveform::picture_cells(std::span<PictureCell>) const { return 0; }

std::optional<DataView> Waveform::data_view() const { return std::nullopt; }

}  // namespace zarvel
