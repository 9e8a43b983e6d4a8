#pragma once

// What the session hands the transport for each track at every load: the
// track's lanes and studio levels, and where its samples come from.

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/lane.h"

namespace dravenil::audio {

class TrackCache;

// Kind 0: the track's decoded cache.
struct CacheFeed {
  std::shared_ptr<const TrackCache> cache;
};

// Kind 1: a studio-processed track. The processed cache plays when it is
// available and the plan does not monitor the original; `keep_alive` holds
// the processed cache in use for as long as a plan refers to it.
struct StudioFeed {
  bool processed_available = false;
  std::shared_ptr<const TrackCache> plain;
  std::shared_ptr<const TrackCache> processed;
  std::shared_ptr<const void> keep_alive;
};

// Kind 2: the track contributes silence.
struct SilentFeed {};

// Kind 3 and above: the track is not ready; play and range commands refuse.
// The kind tells why: its media is still being decoded, it is offline, or
// it failed.
struct UnreadyFeed {
  static constexpr std::uint8_t waiting = 3;
  static constexpr std::uint8_t offline = 4;
  static constexpr std::uint8_t failed = 5;

  std::uint8_t kind = waiting;
};

using TrackFeed = std::variant<CacheFeed, StudioFeed, SilentFeed, UnreadyFeed>;

// The feed's kind byte: 0 cache, 1 studio, 2 silent, 3 and above not ready.
std::uint8_t feed_kind(const TrackFeed& feed);
// Whether the track can play (every kind below 3).
bool feed_ready(const TrackFeed& feed);

struct TransportTrack {
  std::vector<core::Lane> lanes;
  std::vector<float> levels;  // one studio level per lane, when it fits
  TrackFeed feed;
  core::TrackId track;
};

}  // namespace dravenil::audio
