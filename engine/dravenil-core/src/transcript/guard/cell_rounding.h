#pragma once

// Frame counts of fractions of a second, as the guard's cells use them.

#include <cstdint>

namespace dravenil::core::transcript::guard {

// numerator / denominator rounded to the nearest integer, halves to even.
constexpr std::uint64_t divide_to_even(std::uint64_t numerator, std::uint64_t denominator) {
  const std::uint64_t q = numerator / denominator;
  const std::uint64_t twice_rest = 2 * (numerator % denominator);
  if (twice_rest > denominator || (twice_rest == denominator && q % 2 == 1)) return q + 1;
  return q;
}

}  // namespace dravenil::core::transcript::guard
