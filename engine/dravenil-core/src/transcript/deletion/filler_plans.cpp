#include "transcript/deletion/run_planners.h"

#include "dravenil-core/try.h"

#include "dravenil-core/transcript/deletion/plan_input.h"
#include "transcript/alignment/aligned_edges.h"
#include "transcript/deletion/also_removes.h"
#include "transcript/deletion/filler_arithmetic.h"
#include "transcript/deletion/filler_walk.h"

#include <algorithm>
#include <utility>

namespace dravenil::core::transcript::deletion {
namespace runs {

FrameLevels<RunPlan> legacy_filler_plan(const Table& table, const FrameCache& cache, const FillerRun& run,
                                        const SharedSpan& shared, const PositionSet& cut) {
  const PlanInput& input = *table.input;
  const FillerGaps gaps = DRAVENIL_TRY(walk::gaps(run, shared, cache));
  const arithmetic::Flags flags{run.from_at_start, run.to_at_end, shared.lower.has_value(), shared.upper.has_value()};
  const auto proposed = arithmetic::cuts(input.natural_gap, frames_from_seconds(0.05, input.rate), gaps, flags);

  RunPlan plan;
  plan.refs = plan::refs_of(table, run.pieces);
  plan.cuts = arithmetic::planned_cuts(proposed, run.previous_word_end, run.next_word_start, input.length);
  plan.also_removes = also_removes(table, run.start, run.end, cut);
  const auto cut_into = [&](const FrameSpan& voiced) {
    return std::any_of(plan.cuts.begin(), plan.cuts.end(),
                       [&](const PlannedCut& c) { return voiced.from < c.end && c.start < voiced.to; });
  };
  const auto voiced_cut = std::count_if(run.voiced.begin(), run.voiced.end(), cut_into);
  if (!plan.also_removes.empty())
    plan.review = ReviewReason::overlaps_other_track;
  else if (voiced_cut > 1)
    plan.review = ReviewReason::multi_segment;
  plan.branch = CleanUpBranch::filler;
  return plan;
}

FrameLevels<RunPlan> no_room_fallback(const Table& table, const FrameCache& cache, const FillerRun& run,
                                      const SharedSpan& shared, const PositionSet& cut, RunPlan plan) {
  if (!plan.facts || !plan.facts->no_room) return plan;
  RunPlan measured = DRAVENIL_TRY(legacy_filler_plan(table, cache, run, shared, cut));
  // The aligned facts stay, so the plan still tells why alignment gave way.
  measured.facts = std::move(plan.facts);
  return measured;
}

FrameLevels<RunPlan> filler_plan(const Table& table, const FrameCache& cache, const FillerRun& run,
                                 const SharedSpan& shared, const PositionSet& cut) {
  const Shape run_shape = shape(table, run.pieces);
  if (!alignment::uses_alignment(table, run_shape, cut)) return legacy_filler_plan(table, cache, run, shared, cut);

  const Frames lower = std::max(run.lower, shared.lower.value_or(Frames{0}));
  const Frames upper = std::min(run.upper, shared.upper.value_or(table.input->length));
  auto plans = DRAVENIL_TRY(word_runs(table, cache, run.pieces, run_shape, true, cut, lower, upper));
  if (plans.empty()) return legacy_filler_plan(table, cache, run, shared, cut);
  RunPlan plan = std::move(plans.back());
  if (plan.alternative)
    plan.alternative = DRAVENIL_TRY(no_room_fallback(table, cache, run, shared, cut, std::move(*plan.alternative)));
  return no_room_fallback(table, cache, run, shared, cut, std::move(plan));
}

}  // namespace runs

FrameLevels<std::vector<FillerRun>> CachePlanners::analyse(const Table& table, const Part& part,
                                                           const PositionSet& selected) {
  return analysis::analyse(table, *cache_, part, selected);
}

FrameLevels<std::vector<RunPlan>> CachePlanners::word_runs(const Table& table, const Part& part, const Shape& shape,
                                                           bool all_fillers, const PositionSet& selected) {
  return runs::word_runs(table, *cache_, part, shape, all_fillers, selected, Frames{0}, table.input->length);
}

RunPlan CachePlanners::wordless_run(const Table& table, const Piece& piece) { return runs::wordless_run(table, piece); }

std::vector<SharedSpan> CachePlanners::shared_spans(const Table& table, const std::vector<FillerRun>& runs,
                                                    const PositionSet& selected) {
  return runs::shared_spans(table, runs, selected);
}

FrameLevels<RunPlan> CachePlanners::filler_plan(const Table& table, const FillerRun& run, const SharedSpan& shared,
                                                const PositionSet& selected) {
  return runs::filler_plan(table, *cache_, run, shared, selected);
}

}  // namespace dravenil::core::transcript::deletion
