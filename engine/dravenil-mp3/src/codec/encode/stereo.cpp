#include "dravenil-mp3/codec/encode/stereo.h"

#include <algorithm>

namespace dravenil::mp3::codec::encode::stereo {

namespace {
constexpr float root_half = 0.70710677f;
}

bool use_mid_side(std::span<const float> left, std::span<const float> right) {
  if (left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin())) return true;
  const std::size_t n = std::min(left.size(), right.size());
  double mid = 0;
  double side = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float sum = left[i] + right[i];
    const float difference = left[i] - right[i];
    mid += double(sum) * double(sum);
    side += double(difference) * double(difference);
  }
  return 2.0 * side < mid;
}

void mid_side_into(std::span<const float> left, std::span<const float> right, std::vector<float>& mid,
                   std::vector<float>& side) {
  const std::size_t n = std::min(left.size(), right.size());
  mid.resize(n);
  side.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    mid[i] = (left[i] + right[i]) * root_half;
    side[i] = (left[i] - right[i]) * root_half;
  }
}

void mid_side_spectra(std::span<float, 576> first, std::span<float, 576> second) {
  for (std::size_t i = 0; i < 576; ++i) {
    const float a = first[i];
    const float b = second[i];
    first[i] = (a + b) * root_half;
    second[i] = (a - b) * root_half;
  }
}

}  // namespace dravenil::mp3::codec::encode::stereo
