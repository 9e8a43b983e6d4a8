#include "transcript/deletion/run_plan.h"

#include "transcript/deletion/table.h"

namespace dravenil::core::transcript::deletion {

std::vector<ViewRef> RunPlan::all_refs() const {
  std::vector<ViewRef> out = refs;
  out.insert(out.end(), extra_refs.begin(), extra_refs.end());
  return out;
}

std::unordered_set<std::size_t> selected_positions(const Table& table, std::span<const RunPlan> plans) {
  std::unordered_set<std::size_t> out;
  for (const RunPlan& plan : plans)
    for (const ViewRef& ref : plan.refs)
      if (const auto position = table.position(ref)) out.insert(*position);
  return out;
}

}  // namespace dravenil::core::transcript::deletion
