#include "transcript/deletion/aligned_placement.h"

#include "dravenil-core/try.h"

#include "dravenil-core/transcript/deletion/plan_input.h"
#include "transcript/deletion/aligned_filler.h"
#include "transcript/deletion/deletion_window.h"
#include "transcript/deletion/run_plan.h"

#include <algorithm>
#include <utility>

namespace dravenil::core::transcript::deletion {
namespace {

std::optional<FrameSpan> neighbour_range(const alignment::Edges& edges, const Token* token) {
  if (!token) return std::nullopt;
  const WordSpan span = edges.neighbour(*token);
  return FrameSpan{span.start, span.end};
}

RecordedToken recorded(const Token& token, FrameSpan range) { return RecordedToken{token.ref, range.from, range.to}; }

}  // namespace

FrameLevels<Placed> place(const Table& table, const FrameCache& cache, const Shape& shape,
                          const alignment::Edges& edges, bool fillers, Frames lo, Frames hi,
                          std::span<const ViewRef> context) {
  const PlanInput& input = *table.input;
  const alignment::Edges::Cover cover = edges.cover();
  FrameSpan covered{cover.start, cover.end};
  const auto previous = neighbour_range(edges, edges.previous());
  const auto next = neighbour_range(edges, edges.next());

  if (fillers && input.aligned_fillers) {
    const auto grown = DRAVENIL_TRY(
        aligned_filler::grow(table, cache, shape, *cover.first, *cover.last, covered, previous, next, lo, hi));
    covered = {grown.from, grown.to};
    hi = std::min(hi, grown.upper);
    lo = std::max(lo, grown.lower);
  }

  Placed out;
  out.facts = edges.facts(table, context);
  const FrameSpan words = lexical_extent(shape);
  const alignment::Edges::Hangovers hangovers = edges.hangovers();
  out.request = protected_request::request(
      input, words.from, words.to, covered.from, covered.to, previous ? std::optional(previous->to) : std::nullopt,
      next ? std::optional(next->from) : std::nullopt, lo, hangovers.before, hangovers.after, hi);
  out.facts.hangovers_dropped = out.request && out.request->tight;
  if (!out.request) {
    out.facts.recorded.clear();
    out.facts.no_room = true;
    return out;
  }
  std::vector<RecordedToken> neighbours;
  if (previous) neighbours.push_back(recorded(*edges.previous(), *previous));
  if (next) neighbours.push_back(recorded(*edges.next(), *next));
  out.facts.neighbours = std::move(neighbours);
  return out;
}

Placed Placed::with_kept_words(const Table& table, const alignment::Edges& edges, const PositionSet& excluded) && {
  if (!request) return std::move(*this);
  const PlannedCut& cut = request->cut;
  const PlannedCut::Limits room = cut.limits.value_or(PlannedCut::Limits{cut.start, cut.end});
  const Table::Candidates range = table.candidates(room.lower, room.upper);
  for (std::size_t p = range.first; p < range.last; ++p) {
    const Token& token = table.token(p);
    if (!(room.lower < token.end && token.start < room.upper)) continue;
    if (!is_spoken(token.kind) || excluded.contains(p)) continue;
    const auto is = [&](const Token* other) { return other && other->ref == token.ref; };
    if (is(edges.previous()) || is(edges.next())) continue;
    const RecordedToken bystander = edges.record_bystander(token);
    if (bystander.start != token.start || bystander.end != token.end) facts.recorded.push_back(bystander);
  }
  // An empty range could not be recognised again: give it one frame, on
  // the side away from the cut.
  for (RecordedToken& r : facts.recorded) {
    if (r.start < r.end) continue;
    if (r.start > cut.start)
      r.end = r.start.saturating_add(Frames{1});
    else if (r.start == Frames{0})
      r.end = Frames{1};
    else
      r = RecordedToken{r.ref, r.start - Frames{1}, r.start};
  }
  return std::move(*this);
}

void Placed::apply(RunPlan& plan) const {
  if (request) plan.cuts = {request->cut};
  plan.facts = facts;
}

}  // namespace dravenil::core::transcript::deletion
