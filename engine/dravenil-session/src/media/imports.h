#pragma once

// The open session's bookkeeping of media imports and cache rebuilds: the
// imports whose job runs, the failures of abandoned imports, the rebuilds that
// wait for the rebuild worker and the one that runs. Lives in the session's
// open state and is only touched under the core lock.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "db/track_row.h"
#include "dravenil-audio/build_control.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "media/ticket.h"

namespace dravenil::session::media {

// One request to rebuild one track's cache.
struct Rebuild {
  // The track's media file (for a recorded track, its sealed recording).
  std::filesystem::path media;
  // Why the cache is rebuilt; what the track shows if the rebuild is cancelled.
  std::string message;
  // Present for a recorded track: the recording input it came from and its
  // sealed usable length, which the recorded build copies.
  std::optional<db::TrackOrigin> recorded;
  core::TrackId track;
  core::ContentHash content_hash;

  friend bool operator==(const Rebuild&, const Rebuild&) = default;
};

// An import whose job has started and not finished.
struct InFlight {
  std::shared_ptr<Ticket> ticket;
  std::shared_ptr<audio::BuildControl> control;
  // Bytes of disk this import counts against the space the next import needs.
  std::uint64_t reserved = 0;
  // Set once the file has been claimed as a track.
  std::optional<core::TrackId> track;
};

struct Imports {
  std::deque<Rebuild> queue;
  bool worker_running = false;
  std::map<core::RequestId, InFlight> in_flight;
  std::map<core::TrackId, std::shared_ptr<audio::BuildControl>> rebuilds;
  std::map<core::TrackId, core::EngineError> failures;

  // True when the track has a rebuild running or waiting.
  bool holds_rebuild(const core::TrackId& track) const;

  // Records the track the import of `request` turned out to be, and forgets
  // any failure stored for that track.
  void identified(const core::RequestId& request, const core::TrackId& track);

  // Drops the import's entry with its ticket and control.
  void finish(const core::RequestId& request);

  // The entry whose claimed track is `track`, if any.
  const InFlight* in_flight_for(const core::TrackId& track) const;
};

}  // namespace dravenil::session::media
