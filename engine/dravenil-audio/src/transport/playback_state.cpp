#include "transport/playback_state.h"

#include <algorithm>

#include "dravenil-core/saturating.h"
#include "dravenil-core/try.h"
#include "transport/range_render.h"

namespace dravenil::audio {

SoloSet::SoloSet(std::span<const std::uint8_t> flags)
    : solo_source(flags.size()), solo_scratch(flags.begin(), flags.end()), solo_active(flags.begin(), flags.end()) {
  for (std::size_t i = 0; i < flags.size(); ++i) solo_source[i].store(flags[i] != 0 ? 1 : 0, std::memory_order_relaxed);
  for (std::uint8_t& f : solo_scratch) f = f != 0 ? 1 : 0;
  for (std::uint8_t& f : solo_active) f = f != 0 ? 1 : 0;
}

void SoloSet::adopt(const SoloSet& from) {
  const std::uint64_t sequence = from.solo_sequence.load(std::memory_order_acquire);
  if (sequence % 2 != 0) return;
  const std::size_t n = std::min(solo_scratch.size(), from.solo_source.size());
  for (std::size_t i = 0; i < n; ++i)
    solo_scratch[i] = from.solo_source[i].load(std::memory_order_relaxed) != 0 ? 1 : 0;
  std::atomic_thread_fence(std::memory_order_acquire);
  if (from.solo_sequence.load(std::memory_order_relaxed) != sequence) return;
  std::copy_n(solo_scratch.begin(), n, solo_active.begin());
}

Handover::Handover(std::uint32_t length) : fade(length, 0.0f), capture(length, 0.0f), position(length) {}

PreviewCell::PreviewCell(const PreviewSettings& settings, std::uint64_t fade_length)
    : limiter(PreviewLimiter::allocate(settings)),
      fade_start(preview_latency(settings.rate)),
      fade_length(std::max<std::uint64_t>(fade_length, 1)) {}

PlaybackState::PlaybackState(std::shared_ptr<const Plan> plan, std::span<const std::uint8_t> solo_flags)
    : plan(std::move(plan)), solo(solo_flags), handover(this->plan->constants.crossfade_length) {}

std::shared_ptr<PlaybackState> PlaybackState::make(std::shared_ptr<const Plan> plan, std::uint64_t landing,
                                                   std::optional<PlayRange> range, const MixMap& mix) {
  std::vector<std::vector<TrackMix>> mixes;
  std::vector<std::uint8_t> flags;
  mixes.reserve(plan->tracks.size());
  for (const PlanTrack& track : plan->tracks) {
    std::vector<TrackMix>& lanes = mixes.emplace_back();
    for (const core::LaneId& lane : track.lanes) {
      lanes.push_back(strip::remembered(mix, track.lanes, lane));
      flags.push_back(lanes.back().solo ? 1 : 0);
    }
  }
  std::shared_ptr<PlaybackState> state(new PlaybackState(plan, flags));
  const PlanConstants& c = plan->constants;
  state->strips.reserve(plan->tracks.size());
  std::size_t solo_base = 0;
  for (std::size_t t = 0; t < plan->tracks.size(); ++t) {
    state->strips.emplace_back(plan->tracks[t], c.ring_size, c.ramp_length, solo_base, mixes[t], flags);
    solo_base += plan->tracks[t].lanes.size();
  }
  const std::uint64_t length = plan->length();
  const std::uint64_t latency = plan->latency();
  state->base = std::min(landing, length);
  if (plan->preview) state->preview.emplace(*plan->preview, c.crossfade_length);
  state->end = range ? UINT64_MAX : core::sat_add(latency, length - state->base);
  if (range)
    state->schedule =
        std::make_unique<Schedule>(Schedule::capacity_for(latency, c.rate, c.edge_fade), *range, state->base);
  state->master_gain = 1.0f / static_cast<float>(std::max<std::size_t>(plan->tracks.size(), 1));
  return state;
}

core::Result<void> PlaybackState::render_track(std::size_t i, std::uint64_t frame, std::span<float> out) const {
  const TrackCache* cache = i < plan->tracks.size() && !plan->tracks[i].is_faulted() ? plan->source(i) : nullptr;
  if (cache == nullptr) {
    std::fill(out.begin(), out.end(), 0.0f);
    return {};
  }
  return plan->render(*cache, frame, out);
}

core::Result<std::uint64_t> PlaybackState::walk(std::size_t i, std::uint64_t p, std::span<float> out) const {
  if (schedule) return range::render(*this, *schedule, i, p, out);
  DRAVENIL_TRY(render_track(i, core::sat_add(base, p), out));
  return out.size();
}

void PlaybackState::apply_mix(const MixMap& mix) {
  std::vector<std::uint8_t> flags;
  for (std::size_t t = 0; t < strips.size() && t < plan->tracks.size(); ++t) {
    const PlanTrack& track = plan->tracks[t];
    for (std::size_t i = 0; i < strips[t].lane_gains.size() && i < track.lanes.size(); ++i) {
      const TrackMix m = strip::remembered(mix, track.lanes, track.lanes[i]);
      LaneGain& g = strips[t].lane_gains[i];
      g.gain.store(stored_gain(m.gain), std::memory_order_relaxed);
      g.mute.store(m.mute, std::memory_order_relaxed);
      flags.push_back(m.solo ? 1 : 0);
    }
  }
  solo.publish([&](std::vector<std::atomic<std::uint8_t>>& source) {
    for (std::size_t i = 0; i < flags.size() && i < source.size(); ++i)
      source[i].store(flags[i], std::memory_order_relaxed);
  });
}

void PlaybackState::pend(std::optional<PlayRange> range) {
  if (schedule && range) schedule->replace(range);
}

std::uint64_t PlaybackState::emptiest() const {
  std::uint64_t least = UINT64_MAX;
  for (const TrackStrip& s : strips) least = std::min(least, s.ring.buffered());
  return least;
}

}  // namespace dravenil::audio
