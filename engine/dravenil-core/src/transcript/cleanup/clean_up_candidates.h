#pragma once

// The clean-up listing's planning step itself, with the placer it checks
// what each filler's removal takes with it through (the session reaches it
// through list_candidates), and the candidate rules the cut batch shares.
//
// When deletion planning lacks levels the step answers with the frames it
// needs, and the fill loop reads them and calls again from the start. Between
// steps it asks the stop test whether to go on. It runs outside the core lock
// on a snapshot of the planning input.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/transcript/cleanup/candidate_listing.h"
#include "transcript/deletion/run_plan.h"

#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::transcript {
namespace deletion {
class CutPlacer;
}  // namespace deletion
}  // namespace dravenil::core::transcript

namespace dravenil::core::transcript::cleanup {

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

// The first word or filler reference of the plan's own references.
std::optional<ViewRef> filler_row(const deletion::RunPlan& plan);

// The references the cut batch must refuse to strip: those of every plan
// that needs review, less the ones the user reviewed, in plan order.
std::vector<ViewRef> unreviewed(std::span<const deletion::RunPlan> plans, std::span<const ViewRef> reviewed);

// The length of the union of the spans.
Frames union_measure(std::vector<FrameSpan> spans);

}  // namespace dravenil::core::transcript::cleanup
