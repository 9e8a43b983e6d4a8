#pragma once

// Reads ahead, before a clean-up listing is built, the levels of every
// candidate's surroundings into the view's frame cache, in block-sized
// stretches that the cache lacks. The cache's mutex is held to find the
// stretches and to insert each one, never while audio is read.

#include <atomic>

#include "dravenil-core/engine_error.h"

namespace dravenil::core::transcript::deletion {
struct PlanInput;
}

namespace dravenil::session::transcript {
namespace epoch {
struct EpochView;
}
namespace listing {
class BuildTally;
}
}  // namespace dravenil::session::transcript

namespace dravenil::session::transcript::candidates {

// ListingStopped once `stopped` is set (checked before and after counting
// each stretch); the first read error ends it, keeping what was inserted.
core::Result<void> prefetch_in_steps(const epoch::EpochView& view, const core::transcript::deletion::PlanInput& input,
                                     listing::BuildTally& tally, const std::atomic<bool>& stopped);

}  // namespace dravenil::session::transcript::candidates
