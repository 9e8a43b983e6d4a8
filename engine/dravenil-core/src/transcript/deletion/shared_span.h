#pragma once

// The limits two neighbouring filler runs impose on each other where they
// share one kept pause: each may cut only up to the pause's midpoint.

#include "dravenil-core/units.h"

#include <optional>

namespace dravenil::core::transcript::deletion {

struct SharedSpan {
  std::optional<Frames> lower;
  std::optional<Frames> upper;

  friend constexpr bool operator==(const SharedSpan&, const SharedSpan&) = default;
};

}  // namespace dravenil::core::transcript::deletion
