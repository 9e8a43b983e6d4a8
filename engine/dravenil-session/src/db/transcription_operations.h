#pragma once

// The add-files side of transcription operations: the tracks an import brings
// into an open add-files operation (`transcription_add_members`).
//
// An operation is open while its state is not Committed; the statements find
// open ones with json_type(state, '$.Committed') IS NULL. Which state follows
// which is the workflow's decision: the writers store what they are given.
// Writers run inside the caller's transaction and return the database error
// unchanged; readers turn every failure into SessionCorrupt.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/group_intent.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/uuid.h"

namespace dravenil::session::db {

class Connection;

namespace transcription_operations {

// Makes the track an unsettled member of the operation. Only an open (not
// committed) add-files operation takes members; any other operation fails with
// the "no rows" error, a track already a member with the key's constraint.
std::expected<void, SqlError> claim(Connection& conn, const core::Uuid& operation, const core::TrackId& track);

// The stored text of the `intent` and `state` columns. A committed state is
// the only one with the member "Committed", which is how the store finds the
// operations still open: json_type(state, '$.Committed') IS NULL.
std::string encode(const core::GroupIntent& intent);
std::string encode(const core::GroupState& state);

// Marks the track's unsettled membership settled; none is no error.
std::expected<void, SqlError> settle(Connection& conn, const core::TrackId& track);

// Whether the operation has a member still being brought in, and whether it
// has one already decoded. An operation without members has neither.
struct AddStatus {
  bool unsettled = false;
  bool settled = false;
  friend bool operator==(const AddStatus&, const AddStatus&) = default;
};
core::Result<AddStatus> add_status(Connection& conn, const core::Uuid& operation);

// The newest open add-files operation that has at least one member.
core::Result<std::optional<core::Uuid>> outstanding_add(Connection& conn);

// Whether any operation row exists, committed ones included.
core::Result<bool> owns_transcription(Connection& conn);

// One operation as stored: its rowid gives the order of operations (a newer or
// re-prepared one has the larger rowid).
struct OrderedOperation {
  std::int64_t order = 0;
  core::GroupIntent intent;
  core::GroupState state;
};

// The operation's row, or nothing when no row has its id. A stored intent or
// state that does not decode is SessionCorrupt.
core::Result<std::optional<OrderedOperation>> read_ordered(Connection& conn, const core::Uuid& operation);

// Adds the operation's row; a second row with the same id fails with the
// primary key's constraint error.
std::expected<void, SqlError> insert(Connection& conn, const core::Uuid& operation, const core::GroupIntent& intent,
                                     const core::GroupState& state);

// Sets the operation's state, whatever it was; an unknown id changes nothing.
std::expected<void, SqlError> update(Connection& conn, const core::Uuid& operation, const core::GroupState& state);

// Commits the operation with the transcripts it wrote, then sweeps every open
// add-files operation whose members are all settled (at least one) into the
// same Committed state: their files arrived with this commit.
std::expected<void, SqlError> commit(Connection& conn, const core::Uuid& operation,
                                     std::vector<std::pair<core::TrackId, core::TranscriptId>> transcripts);

}  // namespace transcription_operations
}  // namespace dravenil::session::db
