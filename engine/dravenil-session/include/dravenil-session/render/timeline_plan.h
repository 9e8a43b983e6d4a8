#pragma once

// A plan held for an export of companion files alone: its id and the basis of
// the snapshot it holds, which the companion reads must name again.

#include "dravenil-core/companion_records.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::render {

struct TimelinePlan {
  core::PlanId plan;
  core::PlanBasis basis;
  friend bool operator==(const TimelinePlan&, const TimelinePlan&) = default;
};

}  // namespace dravenil::session::render
