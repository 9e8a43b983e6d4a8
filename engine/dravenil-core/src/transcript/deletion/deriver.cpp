#include "transcript/deletion/deriver.h"

#include "transcript/deletion/deletion_grouping.h"
#include "transcript/deletion/run_planners.h"

#include <algorithm>

namespace dravenil::core::transcript::deletion {
FrameLevels<Derivation> Deriver::derive(std::span<const ViewRef> selected, std::span<const ViewRef> skipped,
                                        const FrameCache& cache) const {
  const PositionSet chosen = positions_of(table_, selected);
  const PositionSet stale = positions_of(table_, skipped);
  CachePlanners planners(cache);
  return plan::runs_of(table_, group::sequences(table_, chosen), chosen, stale, planners);
}

FrameLevels<std::vector<RunPlan>> Deriver::derive_around(std::span<const ViewRef> selected, const ViewRef& focus,
                                                         const FrameCache& cache) const {
  const PositionSet chosen = positions_of(table_, selected);
  const auto focus_position = table_.position(focus);
  if (!focus_position) return std::vector<RunPlan>{};
  const std::vector<group::Sequence> all = group::sequences(table_, chosen);
  const auto holder = std::find_if(all.begin(), all.end(), [&](const group::Sequence& sequence) {
    return std::binary_search(sequence.begin(), sequence.end(), *focus_position);
  });
  if (holder == all.end()) return std::vector<RunPlan>{};

  // The neighbouring sequences bound how far the focused runs may reach.
  const auto first = holder == all.begin() ? holder : holder - 1;
  const auto last = holder + 1 == all.end() ? all.end() : holder + 2;
  const std::vector<group::Sequence> around(first, last);

  CachePlanners planners(cache);
  auto runs = plan::runs_of(table_, around, chosen, PositionSet{}, planners);
  if (!runs) return std::unexpected(runs.error());
  std::vector<RunPlan> out;
  for (RunPlan& plan : runs->plans)
    if (std::find(plan.refs.begin(), plan.refs.end(), focus) != plan.refs.end()) out.push_back(std::move(plan));
  return out;
}

}  // namespace dravenil::core::transcript::deletion
