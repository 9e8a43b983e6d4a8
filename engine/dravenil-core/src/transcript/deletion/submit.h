#pragma once

// Helpers of deletion submission, shared with the clean-up listing's check of
// what each placed cut takes with it. Submission places every planned cut in
// the audio, keeps the runs whose cuts landed, and deletes with a filler run
// the kept pauses its cuts swallowed. The table positions of what the plans
// delete are selected_positions() (run_plan.h).

#include "dravenil-core/cut.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/transcript_ref.h"
#include "transcript/deletion/table.h"

#include <expected>
#include <span>
#include <vector>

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

}  // namespace dravenil::core::transcript::deletion
