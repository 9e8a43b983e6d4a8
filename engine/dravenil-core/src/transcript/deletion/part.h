#pragma once

// Selected pieces, in transcript order, that lie between the same two
// active cuts: a stretch that can be removed as one.

#include "transcript/deletion/piece.h"

#include <vector>

namespace dravenil::core::transcript::deletion {

using Part = std::vector<Piece>;

}  // namespace dravenil::core::transcript::deletion
