#include "session/tracks.h"

#include <algorithm>
#include <utility>

#include "dravenil-audio/track_cache.h"

namespace dravenil::session {

core::Frames Track::length() const {
  if (row.origin) return row.origin->usable_frames;
  if (row.decoded) return row.decoded->frames;
  return core::Frames{0};
}

void Track::take_offline(std::string reason) {
  state = core::TrackState{core::TrackState::Offline{std::move(reason)}};
  cache.reset();
}

core::TrackSnapshot Track::snapshot() const {
  core::TrackSnapshot shown;
  shown.id = row.id;
  shown.name = row.name;
  shown.state = state;
  shown.cache_rebuild = rebuild;
  shown.frames = length();
  shown.source_rate = row.source_rate;
  if (row.decoded) {
    shown.resampled = row.decoded->resampled;
    shown.downmixed = row.decoded->downmixed;
  }
  shown.content_hash = row.content_hash;
  shown.participant = row.participant;
  return shown;
}

core::Frames Tracks::session_len() const {
  core::Frames longest{0};
  for (const auto& track : tracks_) longest = std::max(longest, track.length());
  return longest;
}

bool Tracks::absorb_faults(std::span<const core::EngineError> faults) {
  bool changed = false;
  for (const auto& fault : faults) {
    const auto* unreadable = fault.get_if<core::EngineError::CacheUnreadable>();
    if (!unreadable) continue;
    Track* track = find(unreadable->track_id);
    if (!track || !track->is_ready()) continue;
    track->take_offline(fault.message());
    // A failed rebuild is forgotten, so that a new one may be scheduled.
    if (track->rebuild == core::CacheRebuild::failed) track->rebuild = core::CacheRebuild::not_rebuilding;
    changed = true;
  }
  return changed;
}

Track* Tracks::find(const core::TrackId& id) {
  auto found = std::find_if(tracks_.begin(), tracks_.end(), [&](const Track& t) { return t.id() == id; });
  return found == tracks_.end() ? nullptr : &*found;
}

const Track* Tracks::find(const core::TrackId& id) const {
  auto found = std::find_if(tracks_.begin(), tracks_.end(), [&](const Track& t) { return t.id() == id; });
  return found == tracks_.end() ? nullptr : &*found;
}

}  // namespace dravenil::session
