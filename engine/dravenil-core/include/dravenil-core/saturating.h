#pragma once

// Saturating arithmetic on unsigned 64-bit counts: sums and products stop at
// the largest value, differences at 0. Frame positions near the ends of the
// range must never wrap around.

#include <cstdint>
#include <limits>

namespace dravenil::core {

constexpr std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

constexpr std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a < b ? 0 : a - b; }

constexpr std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max() : a * b;
}

}  // namespace dravenil::core
