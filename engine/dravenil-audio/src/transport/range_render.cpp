#include "transport/range_render.h"

#include <algorithm>

#include "dravenil-core/saturating.h"
#include "dravenil-core/try.h"
#include "transport/playback_state.h"
#include "transport/schedule.h"

namespace dravenil::audio::range {

core::Result<std::uint64_t> render(const PlaybackState& state, Schedule& schedule, std::size_t track,
                                   std::uint64_t position, std::span<float> out) {
  std::uint64_t written = 0;
  for (const TrackStrip& s : state.strips) written = std::max(written, s.ring.written.load(std::memory_order_acquire));
  const std::uint64_t audible =
      std::max(core::sat_sub(state.played.load(std::memory_order_acquire), state.plan->latency()), state.floor);
  const CyclePass r = schedule.turn(position, written, audible);
  const std::uint64_t len = r.end - r.start;
  if (r.offset >= len) {
    const std::uint64_t n = std::min<std::uint64_t>(out.size(), core::sat_sub(r.cycle(), r.offset));
    std::fill_n(out.begin(), n, 0.0f);
    return n;
  }
  const std::uint64_t n = std::min<std::uint64_t>(out.size(), len - r.offset);
  const std::span<float> body = out.first(static_cast<std::size_t>(n));
  DRAVENIL_TRY(state.render_track(track, r.start + r.offset, body));
  const std::uint64_t edge = state.plan->constants.edge_fade;
  if (edge != 0) {
    for (std::uint64_t j = 0; j < n; ++j) {
      const std::uint64_t i = r.offset + j;
      const std::uint64_t m = std::min(i, len - 1 - i);
      if (m < edge) body[j] *= static_cast<float>(m) / static_cast<float>(edge);
    }
  }
  return n;
}

}  // namespace dravenil::audio::range
