#pragma once

// The rows of the edit history (the `edits` table) as the history reads them.

#include <vector>

#include "dravenil-core/edit_row.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::session::db {

class Connection;

namespace edits {

// Every edit row in sequence order, each checked; the first fault ends the
// load with SessionCorrupt naming the column, and no partial list is returned.
core::Result<std::vector<core::EditRow>> load_edits(Connection& conn);

}  // namespace edits
}  // namespace dravenil::session::db
