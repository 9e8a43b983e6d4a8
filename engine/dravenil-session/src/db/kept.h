#pragma once

// The kept ranges of a cut run: the words the run left standing with the ranges
// they had then, stored as one JSON text in `cut_sources.kept` on every row of
// the run (NULL on rows that carry none).

#include <expected>
#include <vector>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/transcript/membership/kept_source.h"

namespace dravenil::session::db {

class Connection;

namespace kept {

// Sets the run's text on all its rows, earlier batches' included. Written after
// the batch's cut sources, inside the caller's transaction; a run with no rows
// changes nothing.
std::expected<void, SqlError> write_kept(Connection& conn, const core::transcript::membership::KeptSource& source);

// One kept source per run that has a stored text; every range must be non-empty.
// The first fault ends the load with SessionCorrupt and no partial list.
core::Result<std::vector<core::transcript::membership::KeptSource>> load_kept(Connection& conn);

}  // namespace kept
}  // namespace dravenil::session::db
