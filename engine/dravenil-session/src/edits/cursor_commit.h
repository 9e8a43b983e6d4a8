#pragma once

// The one transaction of undo and redo, in this order: the session's cursor,
// each participant row the moved batch changes (whole, inserted or updated),
// each track assignment it changes, "COMMIT". Nothing in memory changes here;
// the caller adopts the writes and the moved history only after it succeeded.
// A full disk becomes InsufficientDiskSpace (4096 needed, 0 available), any
// other database failure IoError with the database path.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::db {
class Database;
}
namespace dravenil::session::speakers::state {
struct StateWrites;
}

namespace dravenil::session::edits::commit {

core::Result<void> commit_cursor(db::Database& database, core::EditId cursor,
                                 const speakers::state::StateWrites& writes);

}  // namespace dravenil::session::edits::commit
