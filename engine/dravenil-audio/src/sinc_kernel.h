#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sinc_points.h"

namespace dravenil::audio::detail {

// The windowed-sinc filter and its history for one mono stream at a fixed ratio:
// 256 taps tabulated at 256 phases, a squared four-term Blackman-Harris window,
// cubic interpolation between the four nearest phases, fixed input chunks.
//
// A chunk's output frames are first placed (their position in the input, kept
// as one running double exactly as a frame-by-frame loop would), then grouped
// by first phase so that frames sharing their four table rows are computed
// together while those rows sit in the nearest cache. Each frame's own sums
// keep their order (sinc_points.h), so the grouping changes no output bit.
class SincKernel {
 public:
  static constexpr std::size_t taps = 256;
  static constexpr std::size_t phases = 256;
  static constexpr std::size_t chunk = 1024;

  // ratio = output rate / input rate (> 0); cutoff relative to the input Nyquist.
  // Uses the points path sinc_path() gives at construction. The first output
  // frame's window is centred on the stream's first frame, so the output
  // carries no delay; `with_latency` starts the window half a filter earlier,
  // and the output then lags the input by half the filter (taps / 2 input
  // frames).
  SincKernel(double ratio, float cutoff);
  SincKernel(double ratio, float cutoff, bool with_latency);

  // Converts exactly `chunk` input frames. Writes at most `capacity` frames to
  // `out` and gives the number written.
  std::size_t process(const float* input, float* out, std::size_t capacity);

  // The table row of one phase (taps floats); for tests.
  const float* phase(std::size_t p) const { return &table_[p * taps]; }

 private:
  // phases rows of taps coefficients, then the pair rows of sinc_points.h.
  std::vector<float> table_;
  // 2 × taps frames of history followed by the current chunk.
  std::vector<float> buffer_;
  // Read position in input frames relative to the first frame of the current
  // chunk; starts half a filter before the stream so output needs no delay.
  double index_;
  double step_;
  SincPointsFn points_fn_;

  // Scratch of one chunk, kept between chunks: each output frame's place and
  // interpolation fraction (by output slot), its first phase, the places
  // grouped by first phase, and their points.
  std::vector<SincPlace> placed_;
  std::vector<float> fracs_;
  std::vector<std::uint8_t> first_phases_;
  std::vector<SincPlace> grouped_;
  std::vector<float> points_;
  std::array<std::uint32_t, phases + 1> group_start_{};
};

}  // namespace dravenil::audio::detail
