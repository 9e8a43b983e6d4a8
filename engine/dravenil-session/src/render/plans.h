#pragma once

// The plans an open session holds for exports in progress, in memory only:
// nothing is stored, and they vanish with the session. A plan is either
// render inputs (audio and export snapshot) or an export snapshot alone, for
// companion files without audio. Releasing a plan drops only the session's
// share; an export job that took its own share keeps the inputs alive.

#include <map>
#include <memory>
#include <unordered_map>
#include <variant>

#include "dravenil-core/ids.h"
#include "dravenil-session/render/timeline_plan.h"

namespace dravenil::core {
struct ExportSnapshot;
}

namespace dravenil::session::render {

struct RenderInputs;

using HeldPlan = std::variant<std::shared_ptr<const RenderInputs>, std::shared_ptr<const core::ExportSnapshot>>;

struct Plans {
  // Ordered by the ids' bytes; no limit on their number.
  std::map<core::PlanId, HeldPlan> held;
  // The plan each companion-timeline request compiled, kept for its replay for
  // the life of the session, also once the plan is released.
  std::unordered_map<core::RequestId, TimelinePlan> timeline_requests;

  // Holds `plan` under a new random id.
  core::PlanId hold(HeldPlan plan);
  // The held plan, or UnknownPlan.
  core::Result<const HeldPlan*> find(const core::PlanId& id) const;
  // UnknownPlan when `id` is not held.
  core::Result<void> release(const core::PlanId& id);
};

// The export snapshot a plan holds: that of its render inputs, or the plan itself.
std::shared_ptr<const core::ExportSnapshot> snapshot_of(const HeldPlan& plan);

}  // namespace dravenil::session::render
