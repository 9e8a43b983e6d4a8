#include "dravenil-mp3/codec/encode/antialias.h"

#include <cmath>

namespace dravenil::mp3::codec::encode::antialias {

const Weights& weights() {
  static const Weights table = [] {
    constexpr double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    Weights w;
    for (std::size_t k = 0; k < 8; ++k) {
      const double root = std::sqrt(1.0 + c[k] * c[k]);
      w.cs[k] = static_cast<float>(1.0 / root);
      w.ca[k] = static_cast<float>(c[k] / root);
    }
    return w;
  }();
  return table;
}

void expand(frame::BlockType block_type, bool window_switching_flag, bool mixed_block_flag,
            std::span<float, 576> lines) {
  std::size_t boundaries = 31;
  if (window_switching_flag && block_type == frame::BlockType::short_) {
    // Short windows are not aliased across subbands; a mixed block's long
    // part is the first subband only.
    boundaries = mixed_block_flag ? 1 : 0;
  }
  const Weights& w = weights();
  for (std::size_t b = 1; b <= boundaries; ++b) {
    for (std::size_t k = 0; k < 8; ++k) {
      float& lo = lines[18 * b - 1 - k];
      float& up = lines[18 * b + k];
      const float l = lo;
      const float u = up;
      lo = l * w.cs[k] + u * w.ca[k];
      up = u * w.cs[k] - l * w.ca[k];
    }
  }
}

}  // namespace dravenil::mp3::codec::encode::antialias
