// The text picture of pulses drawn by `Waveform::visual`: one character cell at a time,
// "█" (U+2588) for high and " " for low, up to a width counted in cells, not bytes.
#ifndef ZARVEL_WAVEFORM_PICTURE_H_
#define ZARVEL_WAVEFORM_PICTURE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace zarvel {

class Picture {
 public:
  explicit Picture(std::size_t max_width) : max_width_(max_width) {}

  // The width test made before each append: true while fewer cells than the width.
  bool has_room() const { return cells_ < max_width_; }
  void add(bool level) {
    text_ += level ? kHighCell : kLowCell;
    ++cells_;
  }
  std::string take() && { return std::move(text_); }

 private:
  static constexpr std::string_view kHighCell = "\u2588";
  static constexpr std::string_view kLowCell = " ";

  std::size_t max_width_;
  std::size_t cells_ = 0;
  std::string text_;
};

}  // namespace zarvel

#endif  // ZARVEL_WAVEFORM_PICTURE_H_
