#pragma once

// The clean-up listing's rows: every filler, sound and long pause of the
// view, each with the words around it and what the planned runs that hold it
// would remove and save.

#include "dravenil-core/token.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"
#include "transcript/clean_up_branch.h"
#include "transcript/deletion/review_reason.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dravenil::core::transcript::deletion {
struct PlanInput;
struct RunPlan;
struct Table;
}  // namespace dravenil::core::transcript::deletion

namespace dravenil::core::transcript::clean_up {

struct CandidateRow {
  Token token;
  // Up to three uncut words or fillers on each side, in reading order.
  std::vector<std::string> context_before;
  std::vector<std::string> context_after;
  // How much removing the row shortens the programme.
  Frames saved;
  CleanUpBranch branch = CleanUpBranch::none;
  std::optional<deletion::ReviewReason> review;
  // Kept words that removing the row takes with it, each once.
  std::vector<TokenRef> also_removes;
  // Set by the listing, never by the row rules.
  std::optional<ViewRef> goes_with;

  friend bool operator==(const CandidateRow&, const CandidateRow&) = default;
};

// In view order: every filler and sound, and every pause at least as long as
// the long pause and more than 20 ms beyond the natural gap. With
// `with_sounds` false the sounds are left out: they are removed whole, so
// planning reads no levels for them.
std::vector<ViewRef> candidate_refs(const deletion::PlanInput& input, bool with_sounds = true);

// The token at `position` with its context words (cut ones passed over), its
// own duration as `saved`, and nothing taken from any plan.
CandidateRow plain_row(const deletion::PlanInput& input, std::size_t position);

// The row of the token at `position`, drawing on the plans whose refs hold
// it, in plan order: the first plan's branch (none without one), the first
// review given, the union of their also-removes, and `saved` grown by the
// tokens that travel with each plan led by this token.
CandidateRow row_of(const deletion::Table& table, std::size_t position, std::span<const deletion::RunPlan> plans);

// The references of every plan that asks for review and that the caller has
// not reviewed, plan by plan, in each plan's order; a reference two such
// plans hold comes twice.
std::vector<ViewRef> unreviewed(std::span<const deletion::RunPlan> plans, std::span<const ViewRef> reviewed);

}  // namespace dravenil::core::transcript::clean_up
