#pragma once

// The workspace a project belongs to (`session.workspace_token`) and the tracks
// of its latest recording take, which workspace management asks for.

#include <expected>
#include <optional>
#include <vector>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/take_track.h"

namespace dravenil::session::db {

class Connection;

namespace workspace {

// None when the project belongs to no workspace.
core::Result<std::optional<core::WorkspaceToken>> load_workspace_token(Connection& conn);

// None clears the membership.
std::expected<void, SqlError> write_workspace_token(Connection& conn, const std::optional<core::WorkspaceToken>& token);

// The tracks of the most recently inserted recording, by input ordinal; empty
// without recordings or before the latest one's inputs became tracks.
core::Result<std::vector<core::TakeTrack>> load_take_tracks(Connection& conn);

}  // namespace workspace
}  // namespace dravenil::session::db
