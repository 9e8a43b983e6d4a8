#pragma once

// The bystanders of a run: kept words and fillers, on any track, whose audio
// overlaps the span the run removes, so that its cuts would take them too.

#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"
#include "transcript/deletion/table.h"

#include <vector>

namespace dravenil::core::transcript::deletion {

// Words and fillers overlapping [start, end) strictly (touching is not
// overlapping), in position order, leaving out the `excluded` positions (the
// selection) and tokens an active cut holds. Pauses and sounds yield nothing.
std::vector<TokenRef> also_removes(const Table& table, Frames start, Frames end, const PositionSet& excluded);

}  // namespace dravenil::core::transcript::deletion
