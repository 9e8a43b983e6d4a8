#pragma once

// How an open project's state becomes the snapshot every command returns.

#include "dravenil-core/edit_projection.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/uuid.h"

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::snapshot {

// Reads the state and changes nothing; the caller holds the core lock.
// `ubiquitous`: the package lies in a synced folder. `projection`: the history
// already projected at the session length, when the caller has it.
core::SessionSnapshot project(const core::Uuid& session_id, const Open& open, bool ubiquitous,
                              core::EditProjection* projection);

}  // namespace dravenil::session::snapshot
