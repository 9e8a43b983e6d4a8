#pragma once

// The one transaction of a transcript-side session command. In this order:
// "BEGIN IMMEDIATE", the edit rows of the batch the command recorded, the
// command's own rows, its stored result under its request id, an optional job
// check, "COMMIT". Only after COMMIT does the recorded history copy become the
// project's history (or does a caller that recorded in place keep what it
// recorded), so the database and the history in memory never disagree; on any
// failure the transaction rolls back and nothing in memory changes.
//
// A full disk becomes InsufficientDiskSpace (4096 needed, 0 available); any
// other database failure IoError with the database path and SQLite's text.
// Callers hold the core lock throughout and reflect the change afterwards.

#include <expected>
#include <functional>
#include <optional>
#include <span>

#include "db/sql_error.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript/membership/kept_source.h"
#include "transcript/request_kind.h"

namespace dravenil::session {
struct Open;
}
namespace dravenil::session::db {
class Transaction;
struct StoredSettings;
}  // namespace dravenil::session::db
namespace dravenil::session::transcript::batch_result {
struct BatchResult;
}
namespace dravenil::session::transcript::restore {
struct Restored;
}
namespace dravenil::session::speakers::state {
struct StateWrites;
}
namespace dravenil::session::participants {
struct Done;
}

namespace dravenil::session::transcript::commit {

// A command's own rows and stored result, written after its edit rows.
using Writes = std::function<std::expected<void, db::SqlError>(db::Transaction&)>;

// The check of a command that ends a job in the same step: run just before
// COMMIT, it locks the job table into the caller's own lock and says whether
// the job is still live. The caller keeps the lock on success and ends the job
// under it; false rolls back as if the database had found no rows.
using JobCheck = std::function<bool()>;

// The commit itself. `next` (the history with the batch recorded) replaces the
// project's history on success; without it the history stays. `append` may be
// absent for commands that record no batch.
core::Result<void> commit(Open& open, std::optional<core::History> next, const std::optional<core::Append>& append,
                          const Writes& writes = {}, const JobCheck& check = {});

// Restore: the removes, then the "restore" row holding `result`. The caller
// recorded them in the project's history in place and takes them back when
// this fails.
core::Result<void> restore(Open& open, const core::Append& append, const restore::Restored& result);

// Cut batch: the cuts, each new cut source, each kept source, then the row of
// `kind` ("cut_tokens" or "clean_up") holding `result`.
core::Result<void> batch(Open& open, core::History next, const core::Append& append, RequestKind kind,
                         const core::RequestId& request, const batch_result::BatchResult& result,
                         std::span<const core::transcript::membership::CutSource> sources,
                         std::span<const core::transcript::membership::KeptSource> kept);

// Overlay edits, replace-all and chapters: the edit rows alone (the batch id is
// the request id).
core::Result<void> overlay(Open& open, core::History next, const core::Append& append);

// Transcript settings: the session row's settings, then a "settings" row
// holding Applied. The caller installs the settings in memory afterwards.
core::Result<void> settings(Open& open, const db::StoredSettings& settings, const core::RequestId& request);

// Participants: the edits of a merge or delete when there are any, each
// written participant row, each track's new participant, then a
// "participant" row holding `done`. The caller recorded the edits in the
// project's history in place and takes them back when this fails.
core::Result<void> participant(Open& open, const std::optional<core::Append>& append,
                               const session::speakers::state::StateWrites& writes, const core::RequestId& request,
                               const session::participants::Done& done);

// Dismissing an orphaned edit: the dismissed_orphans row (kept when already
// there), then a "dismiss_orphan" row holding Dismissed.
core::Result<void> dismiss_orphan(Open& open, core::EditId edit, const core::RequestId& request);

}  // namespace dravenil::session::transcript::commit
