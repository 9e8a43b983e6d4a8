#pragma once

// Planning a deletion: the grouped selection is split into sub-parts (sounds
// at the edges of speech stand alone), stale sub-parts are skipped, filler-only
// sub-parts go to filler analysis, and every part and filler run becomes run
// plans, which are bounded against each other and sorted by their first cut.
//
// The planners that build single run plans (word runs, wordless runs, filler
// analysis and filler plans) work over the caller's frame cache and are given
// as one object meeting RunPlanners.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/transcript/deletion/skip.h"
#include "dravenil-core/try.h"
#include "transcript/deletion/deletion_grouping.h"
#include "transcript/deletion/part.h"
#include "transcript/deletion/protected_request.h"
#include "transcript/deletion/run_plan.h"
#include "transcript/deletion/shape.h"
#include "transcript/deletion/table.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <expected>
#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion {

namespace plan::detail {
template <class P>
struct Failure {
  using type = EngineError;
};
template <class P>
requires requires { typename P::Failure; }
struct Failure<P> {
  using type = typename P::Failure;
};
}  // namespace plan::detail

// What the planners fail with: their `Failure` type when they name one (the
// planners over the frame level cache report the levels they lack), else
// the engine's error.
template <class P>
using PlanFailure = typename plan::detail::Failure<P>::type;

template <class T, class P>
using Planned = std::expected<T, PlanFailure<P>>;

template <class P>
concept RunPlanners = requires(P& planners, const Table& table, const Part& part, const Shape& shape,
                               const Piece& piece, const PositionSet& selected,
                               const std::vector<typename P::FillerRun>& runs, const typename P::FillerRun& run,
                               const typename P::SharedSpan& span) {
  // The filler runs of a sub-part whose spoken pieces are all fillers.
  { planners.analyse(table, part, selected) } -> std::same_as<Planned<std::vector<typename P::FillerRun>, P>>;
  // The run plans of a part that has spoken pieces.
  { planners.word_runs(table, part, shape, bool{}, selected) } -> std::same_as<Planned<std::vector<RunPlan>, P>>;
  // The run plan of one pause or sound piece.
  { planners.wordless_run(table, piece) } -> std::same_as<RunPlan>;
  // The spans the filler runs share with their neighbours, one per run
  // (a shorter list ends the filler walk early).
  { planners.shared_spans(table, runs, selected) } -> std::same_as<std::vector<typename P::SharedSpan>>;
  { planners.filler_plan(table, run, span, selected) } -> std::same_as<Planned<RunPlan, P>>;
};

namespace plan {

// The distinct view references of the pieces' tokens, in first-seen order.
std::vector<ViewRef> refs_of(const Table& table, std::span<const Piece> pieces);

// A part cut where a sound lies outside its speech: before the first or after
// the last spoken piece, or anywhere when the part holds a single spoken piece
// or no word (fillers only). Each such sound is a sub-part of its own.
std::vector<Part> sub_parts(const Table& table, const Part& part);

// A sub-part holding a stale position.
bool holds_stale(const Part& part, const PositionSet& stale);

// Every spoken piece of the shape is a filler (false without spoken pieces).
bool all_fillers(const Table& table, const Shape& shape);

// Sorts run plans stably by the (start, end) of their first cut; plans
// without cuts come first.
void sort_by_first_cut(std::vector<RunPlan>& plans);

template <RunPlanners P>
struct Analysed {
  std::vector<Part> plain;
  std::vector<typename P::FillerRun> filler_runs;
  std::vector<Skip> skips;
};

struct Runs {
  std::vector<RunPlan> plans;
  std::vector<Skip> skips;
};

template <RunPlanners P>
Planned<Analysed<P>, P> analysed_parts(const Table& table, const std::vector<group::Sequence>& sequences,
                                       const PositionSet& selected, const PositionSet& stale, P& planners) {
  group::Grouped grouped = group::group(table, sequences);
  Analysed<P> out;
  out.skips = std::move(grouped.skips);
  for (const Part& part : grouped.parts) {
    for (Part& sub : sub_parts(table, part)) {
      if (holds_stale(sub, stale)) {
        out.skips.push_back(stale_skip(refs_of(table, sub)));
        continue;
      }
      const Shape sub_shape = shape(table, sub);
      if (table.input->aligned_fillers && all_fillers(table, sub_shape)) {
        auto runs = DRAVENIL_TRY(planners.analyse(table, sub, selected));
        for (auto& run : runs) out.filler_runs.push_back(std::move(run));
        continue;
      }
      out.plain.push_back(std::move(sub));
    }
  }
  return out;
}

template <RunPlanners P>
Planned<Runs, P> runs_of(const Table& table, const std::vector<group::Sequence>& sequences, const PositionSet& selected,
                         const PositionSet& stale, P& planners) {
  Analysed<P> analysed = DRAVENIL_TRY(analysed_parts(table, sequences, selected, stale, planners));

  std::vector<RunPlan> plans;
  for (const Part& part : analysed.plain) {
    const Shape part_shape = shape(table, part);
    if (part_shape.lexical.empty()) {
      for (const Piece& piece : part) plans.push_back(planners.wordless_run(table, piece));
      continue;
    }
    std::vector<RunPlan> made =
        DRAVENIL_TRY(planners.word_runs(table, part, part_shape, all_fillers(table, part_shape), selected));
    for (RunPlan& plan : made) plans.push_back(std::move(plan));
  }

  const auto& runs = analysed.filler_runs;
  const auto spans = planners.shared_spans(table, runs, selected);
  for (std::size_t i = 0; i < std::min(runs.size(), spans.size()); ++i) {
    plans.push_back(DRAVENIL_TRY(planners.filler_plan(table, runs[i], spans[i], selected)));
  }

  protected_request::bound_selected(plans, table.input->length);
  sort_by_first_cut(plans);
  return Runs{std::move(plans), std::move(analysed.skips)};
}

}  // namespace plan
}  // namespace dravenil::core::transcript::deletion
