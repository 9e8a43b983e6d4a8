#pragma once

// A true-peak estimate of a mono stream: for every sample pushed, the largest
// magnitude among one stored sample and three values interpolated after it
// (4× oversampling), with 16-tap Kaiser-windowed sinc phases (β = 7) normalised
// to unit gain. The value given by a push belongs to the sample pushed 8 pushes
// earlier: the detector has a latency of 8 samples.
//
// push allocates nothing, takes no lock and does 48 multiply-adds; it runs
// inside the playback render path.

#include <array>
#include <cstdint>

namespace dravenil::audio {

class Detector {
 public:
  using Taps = std::array<std::array<double, 16>, 3>;

  // Taps computed, history silent.
  Detector();

  // Stores the sample and gives the linear true-peak candidate (never negative;
  // a NaN never wins over a number).
  float push(float sample);

  // The windowed-sinc taps of the phases a quarter, a half and three quarters
  // of a sample after the centre, before and after normalisation.
  static Taps prototype_taps();
  static Taps fractional_taps();

 private:
  // The last 16 samples, each stored twice, so the 16 most recent are always
  // one contiguous run.
  std::array<float, 32> history_{};
  std::array<float, 16> phase_quarter_{};
  std::array<float, 16> phase_half_{};
  std::array<float, 16> phase_three_quarters_{};
  std::uint64_t position_ = 0;
};

}  // namespace dravenil::audio
