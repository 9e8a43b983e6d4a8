#pragma once

// Deletion submission: every run's planned cuts are placed in the audio, run
// after run, each placement seeing the cuts placed before it; a run whose cut
// cannot be requested is skipped with a reason, and a filler run deletes the
// kept pauses its placed cuts swallow. The helpers are shared with the
// clean-up listing's check of what each placed cut takes with it. The table
// positions of what the plans delete are selected_positions() (run_plan.h).
//
// Audio is read only over the placement window of each planned cut (the
// requested span plus 1.15 s on each side), through the caller's
// WindowReader, so the session decides where the audio comes from and what a
// read costs (the listing counts and can stop its reads there).

#include "dravenil-core/cut.h"
#include "dravenil-core/cut_hint.h"
#include "dravenil-core/cut_request.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript/deletion/batch_planner.h"
#include "dravenil-core/transcript/deletion/skip.h"
#include "dravenil-core/transcript_ref.h"
#include "transcript/deletion/planned_cut.h"
#include "transcript/deletion/run_plan.h"
#include "transcript/deletion/table.h"

#include <expected>
#include <span>
#include <variant>
#include <vector>

namespace dravenil::core {
struct MixWindow;
}

namespace dravenil::core::transcript::deletion {

// A cut as placement left it, and whether it still overlaps the stretch that
// was asked for (placement may move a cut off a stretch it cannot cut).
struct PlacedCut {
  Cut cut;
  bool landed = false;
  friend constexpr bool operator==(const PlacedCut&, const PlacedCut&) = default;
};

// Whether the placed cut [start, end) still overlaps the requested one.
constexpr bool lands_on(const Cut& placed, Frames requested_start, Frames requested_end) {
  return placed.start < requested_end && requested_start < placed.end;
}

// The placed cuts without their landing flags, in order; a refusal passes
// through unchanged. Callers read the flags first to decide whether a run's
// alternative plan is placed instead.
template <class E>
std::expected<std::vector<Cut>, E> landed(const std::expected<std::vector<PlacedCut>, E>& placement) {
  if (!placement) return std::unexpected(placement.error());
  std::vector<Cut> out;
  out.reserve(placement->size());
  for (const PlacedCut& placed : *placement) out.push_back(placed.cut);
  return out;
}

// The kept pauses that the spans of one run's placed cuts cover for more than
// half their length, summed over all the spans; each once, in the order they
// are found. Selected pauses, words and fillers are never listed.
std::vector<ViewRef> joined_pauses(const Table& table, std::span<const FrameSpan> spans, const PositionSet& selected);

namespace submit {

// What placing one run gives: every planned cut placed, in plan order, or the
// reason the run is skipped.
using Placement = std::variant<std::vector<PlacedCut>, SkipCode>;

// Places the planned cuts of one run against the active cuts, then `landed`
// (cuts placed by earlier runs), then the cuts placed so far for this run.
// A cut that cannot be requested skips the run (cut_out_of_range when it meets
// an active cut or leaves its limits, invalid_range otherwise, and for a
// protected cut without limits or without room); reading and placing failures
// are errors.
Result<Placement> place_cuts(const Placing& placing, std::span<const PlannedCut> cuts, std::span<const Cut> landed);

// One run as submission placed it.
struct PlacedRun {
  // The chosen plan's own references, then the pauses a filler plan's cuts
  // swallowed.
  std::vector<ViewRef> refs;
  std::vector<Cut> cuts;       // in placement order
  std::vector<CutHint> hints;  // one per cut, as planned
  // The chosen plan (the run or its alternative), whose annotations (branch,
  // review, facts, also-removes) travel with the placed run unchanged.
  RunPlan plan;
  friend bool operator==(const PlacedRun&, const PlacedRun&) = default;
};

struct Submission {
  std::vector<PlacedRun> runs;  // in run order
  std::vector<Skip> skips;      // the incoming skips, then the skipped runs
  friend bool operator==(const Submission&, const Submission&) = default;
};

// Places every run in order. A run whose placed cuts do not all overlap what
// they asked for is placed from its alternative plan when it has one, which
// then answers for the run whether it places or not. The first error ends
// the submission.
Result<Submission> submit(const Table& table, std::span<const RunPlan> runs, std::vector<Skip> skips,
                          const Placing& placing);

}  // namespace submit

}  // namespace dravenil::core::transcript::deletion
