#pragma once

// Peeks into a project that no session has open, for the library's and the
// workspaces' views of closed projects. They read through a read-only snapshot
// of session.sqlite and never lock, migrate or write the package; a project
// that cannot be read (no database, a schema outside the versions these reads
// know, a failed read) answers nothing rather than an error.

#include <filesystem>
#include <optional>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/take_track.h"

namespace dravenil::session::project {

// The tracks made from the latest recording take, by input ordinal.
std::optional<std::vector<core::TakeTrack>> take_tracks(const std::filesystem::path& package);

// The stored workspace token: the outer optional is empty when the project is
// unreadable, the inner one when it belongs to no workspace.
std::optional<std::optional<core::WorkspaceToken>> workspace_token(const std::filesystem::path& package);

}  // namespace dravenil::session::project
