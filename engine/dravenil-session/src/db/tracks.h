#pragma once

// Track rows by id, content hash and import request.

#include <expected>
#include <optional>

#include "db/sql_error.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::db {

class Connection;

namespace tracks {

// Deletes the track (its dependent rows go with it); removing the last track
// returns the project to having no rate and no derived pause durations.
std::expected<void, SqlError> delete_track(Connection& conn, const core::TrackId& track);

// Remembers which track an import request produced; a request already present
// keeps its first track.
std::expected<void, SqlError> record_request(Connection& conn, const core::RequestId& request,
                                             const core::TrackId& track);

// The track that the import under `request_id` produced, if any.
core::Result<std::optional<core::TrackId>> track_of_request(Connection& conn, const core::RequestId& request_id);

// The id text of the first track (in track order) holding media with this content,
// if any; the claim of an import parses it.
std::expected<std::optional<std::string>, SqlError> existing_track(Connection& conn, const core::ContentHash& hash);

}  // namespace tracks
}  // namespace dravenil::session::db
