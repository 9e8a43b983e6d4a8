#pragma once

// The project's recordings as the session snapshot shows them, read from the
// database with every stored value checked.

#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/recording_summary.h"

namespace dravenil::session {
struct Open;
namespace db {
class Connection;
}
namespace snapshot {
class SnapshotStore;
}
}  // namespace dravenil::session

namespace dravenil::session::recording {

// Every recording in rowid order, with its cues that are no longer pending
// by number. A stored value that cannot be is SessionCorrupt, and fails the
// whole list.
core::Result<std::vector<core::RecordingSummary>> load_summaries(db::Connection& conn);

// Reloads the list from the open project's database and, only when that
// succeeds, replaces the open state's list and the published snapshot's.
// Called with the core lock held, so both change together.
core::Result<void> publish_summaries(snapshot::SnapshotStore& snapshots, Open& open);

}  // namespace dravenil::session::recording
