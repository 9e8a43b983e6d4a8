#include "transport/swap.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "dravenil-core/saturating.h"
#include "transport/control.h"
#include "transport/landing.h"
#include "transport/plan.h"
#include "transport/playback_state.h"
#include "transport/prefetch.h"

namespace dravenil::audio::swap {

using core::sat_add;
using core::sat_sub;

namespace {

std::uint64_t total_written(const PlaybackState& state) {
  std::uint64_t w = 0;
  for (const TrackStrip& s : state.strips) w += s.ring.written.load(std::memory_order_relaxed);
  return w;
}

// The ring fill wanted ahead of the new state's playhead: `ahead` frames
// plus the start threshold and lead, within the rest of the programme (a
// second while a range plays) and the ring size.
std::uint64_t target_of(const PlaybackState& fresh, std::uint64_t ahead) {
  const PlanConstants& k = fresh.plan->constants;
  const std::uint64_t left = sat_sub(fresh.end, fresh.played.load(std::memory_order_relaxed));
  std::uint64_t v = std::min(left, sat_add(ahead, sat_add(k.start_threshold, k.lead)));
  if (fresh.schedule) v = std::min(v, k.rate);
  return std::min(k.ring_size, v);
}

// Fills towards the target that `ahead` gives on each round until every
// ring holds it.
template <class Ahead>
Prepared fill_until(PlaybackState& fresh, Ahead&& ahead, Clock::time_point deadline, std::span<float> scratch,
                    std::size_t chunk) {
  std::vector<std::uint64_t> budgets(fresh.strips.size(), prefetch::unlimited);
  for (;;) {
    const std::uint64_t target = target_of(fresh, ahead());
    if (fresh.emptiest() >= target) return Prepared::ready;
    if (Clock::now() >= deadline) return Prepared::timed_out;
    const std::uint64_t before = total_written(fresh);
    std::fill(budgets.begin(), budgets.end(), prefetch::unlimited);
    if (prefetch::fill(fresh, scratch, chunk, target, budgets, budgets.size())) return Prepared::read_failed;
    if (total_written(fresh) == before) std::this_thread::yield();
  }
}

}  // namespace

Prepared prepare(PlaybackState& fresh, const PlaybackState& old, const SwapRequest& request, Clock::time_point deadline,
                 std::span<float> scratch, std::size_t chunk) {
  const auto ahead = [&] {
    const std::uint64_t t = landing::frame(request, old.plan.get(), playhead(old));
    const std::uint64_t played = fresh.played.load(std::memory_order_relaxed);
    if (fresh.schedule) {
      const CyclePass r = fresh.schedule->observe(played);
      return sat_sub(t, r.start + r.offset);
    }
    return sat_sub(t, sat_add(fresh.base, played));
  };
  return fill_until(fresh, ahead, deadline, scratch, chunk);
}

Prepared top_up(PlaybackState& fresh, const PlaybackState& old, std::uint64_t caught, Clock::time_point deadline,
                std::span<float> scratch, std::size_t chunk) {
  return fill_until(
      fresh, [&] { return sat_sub(playhead(old), caught); }, deadline, scratch, chunk);
}

}  // namespace dravenil::audio::swap
