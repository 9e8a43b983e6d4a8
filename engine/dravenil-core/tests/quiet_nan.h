#pragma once

// Not a number, for the tests of figures that store or write it.

#include <limits>

namespace dravenil::core::testing {

// A float so it fits float and double fields alike.
inline constexpr float nan = std::numeric_limits<float>::quiet_NaN();

}  // namespace dravenil::core::testing
