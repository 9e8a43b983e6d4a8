#include "transcript/refresh_inputs.h"

#include "dravenil-core/session_snapshot.h"
#include "session/open.h"

namespace dravenil::session::transcript::refresh {

std::optional<Inputs> Inputs::of(const Open& open) {
  if (!open.rate) return std::nullopt;
  const core::SampleRate rate = *open.rate;
  const core::Frames length = open.tracks.session_len();

  Inputs inputs;
  inputs.tracks.reserve(open.tracks.size());
  for (const Track& track : open.tracks) {
    // A track counts as readable only while it is ready with its cache open.
    auto cache = track.is_ready() ? track.cache : nullptr;
    inputs.tracks.push_back(TrackInfo{track.id(), track.state, track.row.content_hash, cache, track.row.participant});
    inputs.track_ids.push_back(track.id());
    inputs.caches.push_back(std::move(cache));
  }
  const core::SessionSettings resolved = open.settings.resolve(rate);
  inputs.natural_gap = resolved.natural_gap;
  inputs.long_pause = resolved.long_pause;
  inputs.collapse_pauses = open.settings.collapse_pauses;
  inputs.discourse_fillers = open.settings.discourse_fillers;
  inputs.grid = core::FrameGrid::make(rate, length.value);
  inputs.session_len = length;
  inputs.rate = rate;
  return inputs;
}

std::vector<core::TrackId> Inputs::ready() const {
  std::vector<core::TrackId> ids;
  for (const auto& track : tracks) {
    if (track.cache) ids.push_back(track.id);
  }
  return ids;
}

}  // namespace dravenil::session::transcript::refresh
