#include "transcript/deletion/submit.h"

#include "dravenil-core/ids.h"
#include "dravenil-core/mix_window.h"
#include "dravenil-core/saturating.h"
#include "dravenil-core/token.h"
#include "dravenil-core/try.h"
#include "transcript/deletion/protected_request.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

namespace dravenil::core::transcript::deletion {

std::vector<ViewRef> joined_pauses(const Table& table, std::span<const FrameSpan> spans, const PositionSet& selected) {
  std::vector<ViewRef> out;
  std::unordered_set<std::size_t> listed;
  for (const FrameSpan& span : spans) {
    const Table::Candidates candidates = table.candidates(span.from, span.to);
    for (std::size_t p = candidates.first; p < candidates.last; ++p) {
      const Token& token = table.token(p);
      if (token.kind != TokenKind::pause || !(span.from < token.end && token.start < span.to)) continue;
      if (selected.contains(p) || listed.contains(p)) continue;
      std::uint64_t covered = 0;
      for (const FrameSpan& other : spans)
        covered = sat_add(covered, shared_frames({token.start, token.end}, other).value);
      // More than half covered: twice the cover beats the length (a pause
      // covered by exactly half stays).
      if (token.end.value - token.start.value < sat_mul(2, covered)) {
        out.push_back(token.ref);
        listed.insert(p);
      }
    }
  }
  return out;
}

namespace submit {

namespace {

bool all_overlap(const std::vector<PlacedCut>& placed) {
  return std::all_of(placed.begin(), placed.end(), [](const PlacedCut& cut) { return cut.landed; });
}

std::vector<FrameSpan> spans_of(std::span<const Cut> cuts) {
  std::vector<FrameSpan> spans;
  spans.reserve(cuts.size());
  for (const Cut& cut : cuts) spans.push_back({cut.start, cut.end});
  return spans;
}

}  // namespace

Result<Placement> place_cuts(const Placing& placing, std::span<const PlannedCut> cuts, std::span<const Cut> landed) {
  std::vector<PlacedCut> placed;
  placed.reserve(cuts.size());
  std::vector<Cut> in_force(placing.active.begin(), placing.active.end());
  in_force.insert(in_force.end(), landed.begin(), landed.end());
  for (const PlannedCut& planned : cuts) {
    PlannedCut spec = planned;
    if (spec.rule == CutHint::protect) {
      auto fitted = protected_request::with_active(spec, in_force, placing.length);
      if (!fitted) return Placement{SkipCode{SkipCode::InvalidRange{}}};
      spec = *fitted;
    }
    std::optional<ProtectBounds> bounds;
    if (spec.limits) bounds = ProtectBounds{spec.limits->lower, spec.limits->upper};
    auto request = CutRequest::make(spec.start, spec.end, bounds, in_force, placing.length);
    if (!request) {
      if (request.error().is<EngineError::CutOutOfRange>()) return Placement{SkipCode{SkipCode::CutOutOfRange{}}};
      return Placement{SkipCode{SkipCode::InvalidRange{}}};
    }
    const PlacementWindow window = request->placement_window(placing.rate);
    const MixWindow mix = DRAVENIL_TRY(placing.reader.read(*request, spec.rule, window));
    const Cut cut = DRAVENIL_TRY(request->place(spec.rule, mix, placing.rate, CutId::make()));
    placed.push_back({cut, lands_on(cut, request->start, request->end)});
    in_force.push_back(cut);
  }
  return Placement{std::move(placed)};
}

Result<Submission> submit(const Table& table, std::span<const RunPlan> runs, std::vector<Skip> skips,
                          const Placing& placing) {
  Submission out{{}, std::move(skips)};
  const PositionSet selected = selected_positions(table, runs);
  std::vector<Cut> landed_cuts;
  for (const RunPlan& run : runs) {
    const RunPlan* chosen = &run;
    Placement placement = DRAVENIL_TRY(place_cuts(placing, run.cuts, landed_cuts));
    const auto* placed = std::get_if<std::vector<PlacedCut>>(&placement);
    if (placed && run.alternative && !all_overlap(*placed)) {
      placement = DRAVENIL_TRY(place_cuts(placing, run.alternative->cuts, landed_cuts));
      chosen = &*run.alternative;
    }
    if (const auto* reason = std::get_if<SkipCode>(&placement)) {
      out.skips.push_back(Skip{chosen->all_refs(), *reason});
      continue;
    }
    PlacedRun done{chosen->refs, {}, {}, *chosen};
    for (const PlacedCut& cut : std::get<std::vector<PlacedCut>>(placement)) done.cuts.push_back(cut.cut);
    for (const PlannedCut& cut : chosen->cuts) done.hints.push_back(cut.rule);
    landed_cuts.insert(landed_cuts.end(), done.cuts.begin(), done.cuts.end());
    if (chosen->branch == CleanUpBranch::filler) {
      for (ViewRef& ref : joined_pauses(table, spans_of(done.cuts), selected)) done.refs.push_back(std::move(ref));
    }
    out.runs.push_back(std::move(done));
  }
  return out;
}

}  // namespace submit

}  // namespace dravenil::core::transcript::deletion
