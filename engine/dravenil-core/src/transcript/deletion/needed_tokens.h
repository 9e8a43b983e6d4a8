#pragma once

// The words that must be aligned before a selection can be cut by
// alignment: for each part and filler run of the selection, its first word,
// its last-ending word and the kept words on either side of it.

#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript_ref.h"

#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion {

struct PlanInput;

// One list per part (then per filler run) with words, each reference once.
// The analysis of filler runs may need levels the cache lacks.
FrameLevels<std::vector<std::vector<ViewRef>>> needed_tokens(const PlanInput& input, std::span<const ViewRef> selected,
                                                             const FrameCache& cache);

}  // namespace dravenil::core::transcript::deletion
