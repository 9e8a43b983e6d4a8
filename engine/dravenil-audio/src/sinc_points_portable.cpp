#include "sinc_points.h"

#include <cstddef>

namespace dravenil::audio::detail {

namespace {

constexpr std::size_t portable_taps = 256;

float portable_dot(const float* samples, const float* row) {
  float acc[8] = {};
  for (std::size_t i = 0; i < portable_taps; i += 8) {
    for (std::size_t j = 0; j < 8; ++j) acc[j] += samples[i + j] * row[i + j];
  }
  return ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
}

}  // namespace

void sinc_points_portable(const float* buffer, const float* table, unsigned first_phase,
                          std::span<const SincPlace> places, float* points) {
  for (const SincPlace& place : places) {
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned at = first_phase + k;
      const float* samples = buffer + place.frame + (at >> 8);
      *points++ = portable_dot(samples, table + (at & 255u) * portable_taps);
    }
  }
}

}  // namespace dravenil::audio::detail
