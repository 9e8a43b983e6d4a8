#include "transport/landing.h"

#include <algorithm>

#include "dravenil-core/saturating.h"
#include "transport/control.h"
#include "transport/plan.h"
#include "transport/playback_state.h"
#include "transport/playhead_trace.h"

namespace dravenil::audio::landing {

using core::sat_sub;

std::uint64_t frame(const SwapRequest& request, const Plan* old, std::uint64_t p) {
  std::uint64_t at = 0;
  if (request.anchor.at) {
    at = *request.anchor.at;
  } else if (old) {
    // The limit only bounds the common audio, which is not asked for here.
    at = trace(old->kept, request.plan->kept, p, 0).position;
  }
  if (request.carried && (at < request.carried->start || at >= request.carried->end)) at = request.carried->start;
  return at;
}

bool advance(PlaybackState& state, std::uint64_t frame) {
  const std::uint64_t played = state.played.load(std::memory_order_relaxed);
  std::uint64_t k = 0;
  if (state.schedule) {
    const CyclePass r = state.schedule->observe(played);
    const std::uint64_t into = sat_sub(frame, r.start);
    if (into < r.offset) return false;
    k = into - r.offset;
  } else {
    const std::uint64_t head = core::sat_add(state.base, played);
    if (frame < head) return false;
    k = sat_sub(std::min(core::sat_add(state.base, state.end), frame), head);
  }
  if (state.emptiest() < k) return false;
  for (TrackStrip& s : state.strips) s.ring.skip(k);
  state.played.store(played + k, std::memory_order_release);
  return true;
}

}  // namespace dravenil::audio::landing
