#pragma once

#include <cstddef>
#include <vector>

namespace dravenil::audio::detail {

// The windowed-sinc filter and its history for one mono stream at a fixed ratio:
// 256 taps tabulated at 256 phases, a squared four-term Blackman-Harris window,
// cubic interpolation between the four nearest phases, fixed input chunks.
class SincKernel {
 public:
  static constexpr std::size_t taps = 256;
  static constexpr std::size_t phases = 256;
  static constexpr std::size_t chunk = 1024;

  // ratio = output rate / input rate (> 0); cutoff relative to the input Nyquist.
  SincKernel(double ratio, float cutoff);

  // Converts exactly `chunk` input frames. Writes at most `capacity` frames to
  // `out` and gives the number written.
  std::size_t process(const float* input, float* out, std::size_t capacity);

  // The table row of one phase (taps floats); for tests.
  const float* phase(std::size_t p) const { return &table_[p * taps]; }

 private:
  // phases rows of taps coefficients.
  std::vector<float> table_;
  // 2 × taps frames of history followed by the current chunk.
  std::vector<float> buffer_;
  // Read position in input frames relative to the first frame of the current
  // chunk; starts half a filter before the stream so output needs no delay.
  double index_;
  double step_;
};

}  // namespace dravenil::audio::detail
