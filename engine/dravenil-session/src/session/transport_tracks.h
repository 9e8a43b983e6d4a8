#pragma once

// What the transport plays of each track at a load: the track's speaker lanes
// as the published transcript epoch has them, and its samples: the studio's
// processed cache (with its live lane levels) while the studio is on and the
// track has an effective processed result, else the track's own cache, else a
// feed that makes play refuse.

#include <filesystem>
#include <optional>
#include <vector>

#include "dravenil-audio/transport/transport_track.h"
#include "dravenil-core/ids.h"

namespace dravenil::studio {
class CacheUsers;
}

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::transcript::epoch {
struct EpochView;
}

namespace dravenil::session::transport {

struct Loaded {
  // One per track, in track order.
  std::vector<audio::TransportTrack> tracks;
  // Tracks whose processed cache could not be opened: the caller takes each
  // offline; their entries already refuse to play.
  std::vector<core::TrackId> unopened;
};

// `package`: the project package holding the cache folder. Every processed
// cache loaded is held in use through `users` for as long as a plan refers
// to it; without a registry no processed cache is played.
Loaded tracks(const Open& open, const transcript::epoch::EpochView& view, const std::filesystem::path& package,
              const std::optional<dravenil::studio::CacheUsers>& users);

}  // namespace dravenil::session::transport
