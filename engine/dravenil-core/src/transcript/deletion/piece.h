#pragma once

// The part of one selected token's span that no active cut covers.

#include "dravenil-core/units.h"

#include <cstddef>

namespace dravenil::core::transcript::deletion {

// A token crossed by an active cut yields several pieces.
struct Piece {
  std::size_t position = 0;  // the token's position in the planning input
  Frames from;
  Frames to;

  friend constexpr bool operator==(const Piece&, const Piece&) = default;
};

}  // namespace dravenil::core::transcript::deletion
