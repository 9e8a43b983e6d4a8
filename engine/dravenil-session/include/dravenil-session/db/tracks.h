#pragma once

#include <optional>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::db {

class Connection;

namespace tracks {

// The track that the import under `request_id` produced, if any.
core::Result<std::optional<core::TrackId>> track_of_request(Connection& conn,
                                                            const core::RequestId& request_id);

}  // namespace tracks
}  // namespace dravenil::session::db
