#include "transcript/deletion/ownership.h"

#include "dravenil-core/try.h"

#include <algorithm>

namespace dravenil::core::transcript::deletion {
namespace {

bool all_landed(const std::vector<PlacedCut>& placed) {
  return std::all_of(placed.begin(), placed.end(), [](const PlacedCut& cut) { return cut.landed; });
}

}  // namespace

Result<void> resolve_ownership(const Table& table, std::span<RunPlan> plans, CutPlacer& placer) {
  const PositionSet selected = selected_positions(table, plans);
  for (RunPlan& plan : plans) {
    std::vector<PlacedCut> placed = DRAVENIL_TRY(placer.place_cuts(plan));
    if (plan.alternative && !all_landed(placed)) {
      if (auto other = placer.place_cuts(*plan.alternative)) {
        // The plan, not a copy, keeps the alternative's place in the list.
        RunPlan chosen = *plan.alternative;
        plan = std::move(chosen);
        placed = std::move(*other);
      }
    }
    if (plan.branch != CleanUpBranch::filler) continue;
    const std::vector<Cut> cuts = DRAVENIL_TRY(landed(Result<std::vector<PlacedCut>>(std::move(placed))));
    std::vector<FrameSpan> spans;
    spans.reserve(cuts.size());
    for (const Cut& cut : cuts) spans.push_back({cut.start, cut.end});
    for (ViewRef& ref : joined_pauses(table, spans, selected))
      if (std::find(plan.extra_refs.begin(), plan.extra_refs.end(), ref) == plan.extra_refs.end())
        plan.extra_refs.push_back(std::move(ref));
  }
  return {};
}

}  // namespace dravenil::core::transcript::deletion
