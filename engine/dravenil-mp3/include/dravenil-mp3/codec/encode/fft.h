#pragma once

// A forward, unnormalised radix-2 FFT (decimation in time) for the
// psychoacoustic model. Input must already be in bit-reversed order. The
// twiddle factors are kept per thread, so concurrent encoders share nothing.

#include <cstddef>
#include <span>
#include <vector>

namespace dravenil::mp3::codec::encode::fft {

struct Twiddles {
  // For each stage size c = 2, 4, …, n, entries c/2 − 1 … c − 2 hold that
  // stage's factors, starting at (1, 0) and each rotated by −2π/c from the last.
  std::vector<float> cos;
  std::vector<float> sin;
  std::size_t n = 0;

  static Twiddles build(std::size_t n);
};

// This thread's twiddles for size n, rebuilt when n changes.
const Twiddles& twiddles_for(std::size_t n);

// Transforms (re, im) in place; both have the same power-of-two length.
void fft(std::span<float> re, std::span<float> im);

// Reorders by bit reversal of the index (log2 of the length bits).
void bit_reverse(std::span<float> values);

}  // namespace dravenil::mp3::codec::encode::fft
