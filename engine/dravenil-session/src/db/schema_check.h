#pragma once

// The soundness checks run on every project database before it is used, and
// again inside every migration before it commits.

#include <span>

#include "db/migrate.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::session::db {

class Connection;

namespace schema {

// SQLite's integrity check; "integrity_check: {first line}" when it finds faults.
core::Result<void> check_integrity(Connection& conn);

// The shape check for the database's version, then exactly one `session` row.
core::Result<void> check_tables_with(Connection& conn, std::span<const migrate::Migration> steps);

}  // namespace schema
}  // namespace dravenil::session::db
