#include "transcript/deletion/protected_request.h"

#include "dravenil-core/transcript/deletion/plan_input.h"
#include "transcript/deletion/run_plan.h"

#include <algorithm>
#include <cstddef>

namespace dravenil::core::transcript::deletion::protected_request {

Frames midpoint(Frames start, Frames end) {
  if (end < start) return start;
  return Frames{start.value + (end.value - start.value) / 2};
}

Frames lower_limit(std::span<const Cut> cuts, Frames mid) {
  Frames limit{0};
  for (const Cut& cut : cuts)
    if (cut.end <= mid) limit = std::max(limit, cut.end.saturating_add(cut.fade));
  return limit;
}

Frames upper_limit(std::span<const Cut> cuts, Frames mid, Frames length) {
  std::optional<Frames> limit;
  for (const Cut& cut : cuts)
    if (cut.start > mid) {
      const Frames edge = cut.start.saturating_sub(cut.fade);
      limit = limit ? std::min(*limit, edge) : edge;
    }
  return limit.value_or(length);
}

std::optional<Request> request(const PlanInput& input, Frames word_start, Frames word_end, Frames cover_start,
                               Frames cover_end, std::optional<Frames> previous_edge, std::optional<Frames> next_edge,
                               Frames floor, double hangover_before, double hangover_after, Frames ceiling) {
  const Frames mid = midpoint(word_start, word_end);
  const Frames low = std::max(lower_limit(input.placed_cuts, mid), floor);
  const Frames high = std::min(ceiling, upper_limit(input.placed_cuts, mid, input.length));

  const auto attempt = [&](Frames before, Frames after) {
    Frames lo = low;
    if (previous_edge) lo = std::max(low, std::min(input.length, previous_edge->saturating_add(before)));
    Frames hi = std::min(high, input.length);
    if (next_edge) hi = std::min(hi, next_edge->saturating_sub(after));
    return PlannedCut{PlannedCut::Limits{lo, hi}, std::max(cover_start, lo), std::min(hi, cover_end), CutHint::protect};
  };

  const PlannedCut roomy =
      attempt(frames_from_seconds(hangover_before, input.rate), frames_from_seconds(hangover_after, input.rate));
  if (roomy.start < roomy.end) return Request{roomy, false};
  const PlannedCut bare = attempt(Frames{0}, Frames{0});
  if (bare.start < bare.end) return Request{bare, true};
  return std::nullopt;
}

namespace {

struct Span {
  std::size_t run = 0;
  Frames start;
  Frames end;
};

void bound_one(PlannedCut& cut, std::size_t run, const std::vector<Span>& spans, Frames length) {
  if (cut.rule != CutHint::protect || !cut.limits) return;
  const Frames mid = midpoint(cut.start, cut.end);
  Frames lo = cut.limits->lower;
  Frames hi = cut.limits->upper;
  std::optional<Frames> after;
  for (const Span& span : spans) {
    if (span.run == run) continue;
    if (span.end <= mid) lo = std::max(lo, span.end);
    if (span.start > mid) after = after ? std::min(*after, span.start) : span.start;
  }
  hi = std::min(hi, after.value_or(length));
  cut = PlannedCut{PlannedCut::Limits{lo, hi}, std::max(cut.start, lo), std::min(hi, cut.end), cut.rule};
}

}  // namespace

void bound_selected(std::vector<RunPlan>& plans, Frames length) {
  std::vector<Span> spans;
  for (std::size_t i = 0; i < plans.size(); ++i)
    for (const PlannedCut& cut : plans[i].cuts) spans.push_back({i, cut.start, cut.end});
  for (std::size_t i = 0; i < plans.size(); ++i) {
    for (PlannedCut& cut : plans[i].cuts) bound_one(cut, i, spans, length);
    if (plans[i].alternative)
      for (PlannedCut& cut : plans[i].alternative->cuts) bound_one(cut, i, spans, length);
  }
}

std::optional<PlannedCut> with_active(const PlannedCut& cut, std::span<const Cut> in_force, Frames length) {
  if (!cut.limits) return std::nullopt;
  const Frames mid = midpoint(cut.start, cut.end);
  const Frames lo = std::max(cut.limits->lower, lower_limit(in_force, mid));
  const Frames hi = std::min(cut.limits->upper, upper_limit(in_force, mid, length));
  const Frames start = std::max(cut.start, lo);
  const Frames end = std::min(hi, cut.end);
  if (!(start < end)) return std::nullopt;
  return PlannedCut{PlannedCut::Limits{lo, hi}, start, end, CutHint::protect};
}

}  // namespace dravenil::core::transcript::deletion::protected_request
