#include "transport/range_rest.h"

#include <algorithm>

#include "dravenil-core/saturating.h"
#include "transport/control.h"
#include "transport/playback_state.h"
#include "transport/playhead_trace.h"

namespace dravenil::audio::range {

using core::sat_add;
using core::sat_sub;

std::optional<RangeRest> rest(const PlaybackState& state, std::uint64_t behind) {
  if (!state.schedule) return std::nullopt;
  const Schedule& schedule = *state.schedule;
  const std::uint64_t c = audible_count(state);
  const Before* before = state.before ? &*state.before : nullptr;
  if (before && c < sat_add(behind, before->played)) {
    // Heard before the edit landed: from the old programmes' loops.
    const std::uint64_t f = sat_add(behind, before->played) - c;
    return before->before_landing(f, state.plan->kept, state.plan->constants.edge_fade);
  }
  std::uint64_t a = sat_sub(c, behind);
  const std::uint64_t written = furthest_written(state);
  const Schedule::Lock lock(schedule);
  if (a < lock.oldest_at()) return std::nullopt;
  CyclePass r = schedule.pass(a);
  if (r.in_body()) return RangeRest{r.start, r.end, r.gap, r.start + r.offset};
  // In the gap: the range of the next cycle, heard from its start.
  a = sat_add(a, r.cycle() - r.offset);
  if (a >= written && lock.pending()) {
    const PlayRange& p = *lock.pending();
    return RangeRest{p.start, p.end, p.gap, p.start};
  }
  r = schedule.pass(a);
  return RangeRest{r.start, r.end, r.gap, r.start};
}

std::optional<PlayRange> carried(const PlaybackState* current, const Plan& plan) {
  if (!current || !current->schedule) return std::nullopt;
  const CyclePass r = current->schedule->observe(current->played.load(std::memory_order_acquire));
  const core::edl::Playlist& old = current->plan->kept;
  const std::uint64_t start = trace(old, plan.kept, r.start, 0).position;
  const std::uint64_t end = std::min(trace(old, plan.kept, r.end, 0).position, plan.length());
  if (start >= end || end - start < 2 * plan.constants.edge_fade) return std::nullopt;
  return PlayRange{start, end, r.gap};
}

std::optional<Before> stretches(const PlaybackState& old, std::uint64_t old_played, std::uint64_t new_played) {
  if (!old.schedule) return std::nullopt;
  return Before::after(old.plan->kept, old.schedule->table(furthest_written(old)), old_played,
                       old.before ? &*old.before : nullptr, new_played, old.plan->constants.rate);
}

}  // namespace dravenil::audio::range
