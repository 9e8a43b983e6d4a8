#pragma once

// The clean-up listing: every filler, long pause and untranscribed sound of
// the project as one row, which of them can be removed without a second look
// (the ticked, "included" ones), what removing each would take with it, and
// how much time removing the ticked ones saves.
//
// The listing is a planning step over the frame level cache: when deletion
// planning lacks levels the step answers with the frames it needs, and the
// session's fill loop reads them and calls again from the start. Between steps
// it asks the session's stop test whether to go on. It runs outside the core
// lock on a snapshot of the planning input.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/frame_grid.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/clean_up_branch.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"
#include "transcript/deletion/review_reason.h"
#include "transcript/deletion/run_plan.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dravenil::core::transcript {
namespace alignment {
class AlignmentIndex;
}  // namespace alignment
namespace deletion {
struct PlanInput;
class CutPlacer;
}  // namespace deletion
}  // namespace dravenil::core::transcript

namespace dravenil::core::transcript::cleanup {

struct CandidateRow {
  Token token;
  // Display texts of up to three kept words or fillers on each side, in
  // reading order.
  std::vector<std::string> context_before;
  std::vector<std::string> context_after;
  // The time removing the candidate saves.
  Frames saved;
  // The branch of the run that removes it; none when no run does.
  CleanUpBranch branch = CleanUpBranch::none;
  std::optional<deletion::ReviewReason> review;
  // Kept words that removing it would take with it.
  std::vector<TokenRef> also_removes;
  // The token whose run removes this candidate along with it.
  std::optional<ViewRef> goes_with;

  friend bool operator==(const CandidateRow&, const CandidateRow&) = default;
};

struct Candidates {
  std::vector<CandidateRow> rows;  // one per candidate, in view order
  std::vector<ViewRef> included;   // the ticked candidates, in candidate order
  Frames total_saved;

  friend bool operator==(const Candidates&, const Candidates&) = default;
};

// Asked between steps; an error ends the listing with it.
using StopTest = std::function<Result<void>()>;

// The listing, or the frames the cache lacks (outer), or the error of the
// stop test or of placing the cuts (inner). `included` holds the user's ticks;
// without it the candidates that need no review are ticked. `alignment` is the
// project's alignment index, when it has one.
deletion::FrameLevels<Result<Candidates>> clean_up_candidates_stoppable(
    const deletion::PlanInput& input, const deletion::FrameCache& cache,
    const std::optional<std::vector<ViewRef>>& included, const StopTest& stop, deletion::CutPlacer& placer,
    const alignment::AlignmentIndex* alignment = nullptr);

// Fillers, sounds, and pauses at least `long_pause` long and 20 ms longer
// than the natural gap, in view order. Words never are.
std::vector<ViewRef> candidate_refs(const deletion::PlanInput& input);

// What listing the candidates reads ahead: the gaps around every candidate
// but the sounds.
std::vector<SampleSpan> candidate_read_spans(const deletion::PlanInput& input);

// The first word or filler reference of the plan's own references.
std::optional<ViewRef> filler_row(const deletion::RunPlan& plan);

// The references the cut batch must refuse to strip: those of every plan
// that needs review, less the ones the user reviewed, in plan order.
std::vector<ViewRef> unreviewed(std::span<const deletion::RunPlan> plans, std::span<const ViewRef> reviewed);

// The length of the union of the spans.
Frames union_measure(std::vector<FrameSpan> spans);

}  // namespace dravenil::core::transcript::cleanup
