#pragma once

// What the clean-up listing's placed cuts take with them. Every run's planned
// cuts are placed in the audio the way submission places them (a run whose
// cuts did not all land is replaced by its alternative plan when that places),
// and a filler run records in its extra references the kept pauses its landed
// cuts swallow.

#include "dravenil-core/engine_error.h"
#include "transcript/deletion/run_plan.h"
#include "transcript/deletion/submit.h"
#include "transcript/deletion/table.h"

#include <expected>
#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion {

// Places the planned cuts of one run in the project's audio against the
// active cuts. Implemented by the session over its track caches.
class CutPlacer {
 public:
  virtual ~CutPlacer() = default;
  // Each planned cut placed, with its landing flag, in plan order; or the
  // placement's refusal.
  virtual Result<std::vector<PlacedCut>> place_cuts(const RunPlan& plan) = 0;
};

// Places every plan, choosing alternatives as submission does, and adds to
// each filler plan's extra references the pauses its landed cuts join. The
// first refusal ends it unchanged.
Result<void> resolve_ownership(const Table& table, std::span<RunPlan> plans, CutPlacer& placer);

}  // namespace dravenil::core::transcript::deletion
