#pragma once

// The studio's rows: the three studio switches of the project row and the
// processed-cache records of `processed_caches`. Records are always written as a
// whole list, inside the caller's write transaction.

#include <expected>
#include <span>
#include <vector>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/studio_record.h"
#include "dravenil-core/studio_settings.h"

namespace dravenil::session::db {

class Connection;

namespace studio {

// The switches; a database from before the studio existed reads as the defaults.
// Every failure is SessionCorrupt ("invalid Studio switch", "invalid Studio amount"
// or the database layer's text).
core::Result<core::StudioSettings> settings(Connection& conn);

// A stored switch: 0 or 1, anything else is "invalid Studio switch".
core::Result<bool> boolean(std::int64_t stored);

// Every record ordered by track id text, then stage, then state. Empty for a
// database from before the studio, or one whose (rebuildable) table is missing.
// The first row that does not read fails the whole list with SessionCorrupt.
core::Result<std::vector<core::StudioRecord>> records(Connection& conn);

// "UPDATE session SET cleanup_on=?1, cleanup_amount=?2, levels_on=?3 WHERE singleton=1".
std::expected<void, SqlError> write_settings(Connection& conn, const core::StudioSettings& settings);

// Empties `processed_caches`, then inserts the records in list order. Stops at the
// first failure (a generation from 2^63 up cannot be stored); the caller's
// transaction then rolls back and the table keeps its rows.
std::expected<void, SqlError> write_records(Connection& conn, std::span<const core::StudioRecord> records);

}  // namespace studio
}  // namespace dravenil::session::db
