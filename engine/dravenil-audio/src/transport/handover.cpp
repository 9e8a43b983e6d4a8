#include <algorithm>
#include <cstring>

#include "bus_parts.h"
#include "dravenil-audio/transport/realtime_fill.h"
#include "dravenil-audio/transport/render_handle.h"
#include "dravenil-core/saturating.h"
#include "transport/playback_state.h"

namespace dravenil::audio::handover {

using core::sat_sub;

void begin(PlaybackState& state, PlaybackState& source, RenderHandle& handle) {
  Handover& h = state.handover;
  const std::uint64_t played = state.played.load(std::memory_order_relaxed);
  const std::uint64_t available = std::min(sat_sub(state.end, played), state.emptiest());

  // What the old state played since the swap caught up, beyond the audio
  // the new programme cut, is skipped in the new one, as far as both
  // programmes play alike.
  const std::uint64_t drift = sat_sub(source.played.load(std::memory_order_acquire), h.from_played);
  std::uint64_t skip = std::min(sat_sub(drift, h.skipped), h.common);
  if (source.schedule && drift >= h.cycle_rest && available < skip) skip = 0;
  if (available < skip) {
    handle.hard_switches.fetch_add(1, std::memory_order_relaxed);
    return;
  }

  const std::uint64_t length = h.fade.size();
  const std::uint64_t source_played = source.played.load(std::memory_order_acquire);
  const std::uint64_t needed = std::min(length, sat_sub(source.end, source_played));
  const bool rolling = source.rolling.load(std::memory_order_acquire);
  const bool supplies = source.strips.empty() ? rolling : rolling && source.emptiest() >= needed;
  if (!supplies) {
    handle.hard_switches.fetch_add(1, std::memory_order_relaxed);
    return;
  }

  for (TrackStrip& s : state.strips) s.ring.skip(skip);
  state.played.store(played + skip, std::memory_order_release);
  std::fill(h.fade.begin(), h.fade.end(), 0.0f);
  state.solo.adopt(source.solo);

  // The old state's next `needed` frames, mixed and processed exactly as
  // its own fill would have; its rings advance, its played count does not.
  float* captured = h.capture.data();
  std::fill(h.capture.begin(), h.capture.end(), 0.0f);
  bus::pull(source, captured, needed);
  for (std::uint64_t i = 0; i < needed; ++i) captured[i] *= source.master_gain;
  if (source.preview) bus::limit(*source.preview, captured, needed);
  std::uint32_t position = source.handover.position;
  bus::crossfade_tail(source.handover, position, captured, needed);
  std::copy_n(captured, needed, h.fade.begin());

  h.position = 0;
  handle.faded_handovers.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace dravenil::audio::handover
