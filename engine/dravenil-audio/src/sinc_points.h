#pragma once

// The four table points of windowed-sinc output frames, computed several frames
// at a time. Every path gives bit-identical points: each point is the dot product
// of 256 samples with one phase row as eight partial sums (partial sum j takes
// taps j, j + 8, j + 16, ... in that order, starting from +0), added pairwise as
// ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)). The vector paths put
// partial sums, and different output frames, in different lanes; they never
// reorder one sum, and their files are built without contraction into fused
// multiply-adds, which would round differently.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace dravenil::audio::detail {

// One output frame whose points are due: its four points start at the window
// beginning at buffer frame `frame`, phases first_phase to first_phase + 3
// (a phase past the last continues at phase 0 of the next frame).
struct SincPlace {
  std::uint32_t frame;
  std::uint32_t slot;
};

// Computes the points of every place in `places` (all with the same first phase)
// into points[4 × i + k] for place i and point k. `table` holds 256 rows of 256
// taps, one per phase, then 255 pair rows: pair row q interleaves rows q and
// q + 1 in blocks of eight taps (eight of row q, the same eight of row q + 1).
using SincPointsFn = void (*)(const float* buffer, const float* table, unsigned first_phase,
                              std::span<const SincPlace> places, float* points);

inline constexpr std::size_t sinc_table_floats = 256 * 256 + 255 * 2 * 256;

enum class SincPath { portable, avx2, avx512 };

void sinc_points_portable(const float* buffer, const float* table, unsigned first_phase,
                          std::span<const SincPlace> places, float* points);
void sinc_points_avx2(const float* buffer, const float* table, unsigned first_phase, std::span<const SincPlace> places,
                      float* points);
void sinc_points_avx512(const float* buffer, const float* table, unsigned first_phase,
                        std::span<const SincPlace> places, float* points);

// Whether this processor can run the path.
bool sinc_path_supported(SincPath path);
// The path a new kernel uses: the widest the processor supports, or the one a
// test forced.
SincPath sinc_path();
// Forces the path of kernels made from now on (nullopt: back to the widest);
// for tests. The path must be supported.
void force_sinc_path(std::optional<SincPath> path);
SincPointsFn sinc_points_for(SincPath path);

}  // namespace dravenil::audio::detail
