#pragma once

// Installing a built cache into its track, under the core lock.

#include "dravenil-audio/sidecar.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::session {
class Core;
struct Open;
struct Track;
namespace db {
class Database;
}
}  // namespace dravenil::session

namespace dravenil::session::media::settle {

// Opens the built cache, records the decoded facts and makes the track ready.
// UnknownTrack when the track is gone; the cache's and the database's failures
// are returned and leave the track as it was.
core::Result<void> settle_built(Core& core, Open& open, const core::TrackId& track, const audio::Sidecar& sidecar);

// Writes the sidecar's decoded facts (source rate, frames, resampled,
// downmixed) to the track's row when they differ, and settles the track's
// add-files membership, in one transaction; then copies them into the row in
// memory. Nothing is written when the row already agrees.
core::Result<void> record_decoded(db::Database& db, Track& track, const audio::Sidecar& sidecar);

}  // namespace dravenil::session::media::settle
