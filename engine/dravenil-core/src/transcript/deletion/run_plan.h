#pragma once

// One planned run of deleted tokens: the view references it removes, the
// cuts it asks for and what else those cuts would take with them.

#include "dravenil-core/transcript/clean_up_branch.h"
#include "dravenil-core/transcript/deletion/review_reason.h"
#include "dravenil-core/transcript_ref.h"
#include "transcript/deletion/boxed.h"
#include "transcript/deletion/planned_cut.h"
#include "transcript/placement_facts.h"

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace dravenil::core::transcript::deletion {

struct Table;

struct RunPlan {
  // The run's own tokens.
  std::vector<ViewRef> refs;
  // Further references that travel with the run.
  std::vector<ViewRef> extra_refs;
  std::vector<PlannedCut> cuts;
  // Kept words and fillers (of any track) that the cuts would also remove.
  std::vector<TokenRef> also_removes;
  // What the cut rested on, for runs placed from word alignment.
  std::optional<PlacementFacts> facts;
  // The same run placed another way; copied with the plan.
  Boxed<RunPlan> alternative;
  std::optional<ReviewReason> review;
  CleanUpBranch branch = CleanUpBranch::word;

  // The run's references followed by the ones that travel with it.
  std::vector<ViewRef> all_refs() const;

  friend bool operator==(const RunPlan&, const RunPlan&) = default;
};

// The positions of the tokens that the plans' own references name (not the
// references that travel with them); references the table does not know are
// passed over.
std::unordered_set<std::size_t> selected_positions(const Table& table, std::span<const RunPlan> plans);

}  // namespace dravenil::core::transcript::deletion
