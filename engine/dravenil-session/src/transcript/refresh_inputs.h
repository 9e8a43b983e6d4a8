#pragma once

// What a refresh of the derived transcript state reads from the open project,
// taken in one go under the core lock: the tracks with their audio, the pause
// settings resolved at the session rate, the silence grid and the session
// length. The refresh, its rebuild phases and the stored wordless set all work
// from this one value.

#include <memory>
#include <optional>
#include <vector>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/frame_grid.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/track_snapshot.h"
#include "dravenil-core/units.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::transcript::refresh {

// One track as the refresh sees it.
struct TrackInfo {
  core::TrackId id;
  // Ready, or not with its reason.
  core::TrackState state;
  core::ContentHash content_hash;
  // Present exactly while the track is ready with a readable cache.
  std::shared_ptr<const audio::TrackCache> cache;
  std::optional<core::ParticipantId> participant;
};

struct Inputs {
  std::vector<TrackInfo> tracks;  // in track order
  std::vector<core::TrackId> track_ids;
  // The same handles the track infos hold, in track order.
  std::vector<std::shared_ptr<const audio::TrackCache>> caches;
  core::Frames natural_gap;
  core::Frames long_pause;
  bool collapse_pauses = false;
  bool discourse_fillers = false;
  core::FrameGrid grid;
  // The longest track: a recorded track counts its usable frames, a decoded one
  // its frames, any other 0.
  core::Frames session_len;
  core::SampleRate rate;

  // Nothing while the project has no sample rate: without one there is no
  // grid to derive anything on.
  static std::optional<Inputs> of(const Open& open);

  // The ids of the tracks with a readable cache, in track order.
  std::vector<core::TrackId> ready() const;
};

}  // namespace dravenil::session::transcript::refresh
