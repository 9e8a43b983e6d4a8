#pragma once

// The add-files side of transcription operations: the tracks an import brings
// into an open add-files operation (`transcription_add_members`).

#include <expected>
#include <string>

#include "db/sql_error.h"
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

}  // namespace transcription_operations
}  // namespace dravenil::session::db
