#pragma once

// Installing a changed edit history in an open project, under the core lock.
// The history in memory only ever changes after its rows are durable, so a
// failed write leaves memory and database as they were.

#include <optional>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/session_snapshot.h"

namespace dravenil::session {
class Core;
struct Open;
}  // namespace dravenil::session

namespace dravenil::session::edits::commit {

// Writes `append` in one transaction and, once it committed, makes `next` the
// history and republishes (transport reload included). Without an append (a
// replayed edit) nothing is written, `next` is dropped and the latest snapshot
// is returned. A full disk is InsufficientDiskSpace, any other database failure
// IoError.
core::Result<core::SessionSnapshot> commit(Core& core, Open& open, core::History next,
                                           std::optional<core::Append> append);

// Makes `next` the history (its rows already stored) and republishes.
core::SessionSnapshot adopt(Core& core, Open& open, core::History next);

}  // namespace dravenil::session::edits::commit
