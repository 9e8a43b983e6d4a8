#include "render/plans.h"

#include <utility>
#include <variant>

#include "render/render_inputs.h"

namespace dravenil::session::render {

core::PlanId Plans::hold(HeldPlan plan) {
  core::PlanId id = core::PlanId::make();
  // A random id that is already held is as good as impossible; draw again.
  while (held.contains(id)) id = core::PlanId::make();
  held.emplace(id, std::move(plan));
  return id;
}

core::Result<const HeldPlan*> Plans::find(const core::PlanId& id) const {
  const auto found = held.find(id);
  if (found == held.end()) return std::unexpected(core::EngineError::UnknownPlan{});
  return &found->second;
}

core::Result<void> Plans::release(const core::PlanId& id) {
  const auto found = held.find(id);
  if (found == held.end()) return std::unexpected(core::EngineError::UnknownPlan{});
  held.erase(found);
  return {};
}

std::shared_ptr<const core::ExportSnapshot> snapshot_of(const HeldPlan& plan) {
  if (const auto* inputs = std::get_if<std::shared_ptr<const RenderInputs>>(&plan)) return (*inputs)->snapshot;
  return std::get<std::shared_ptr<const core::ExportSnapshot>>(plan);
}

}  // namespace dravenil::session::render
