#pragma once

// Writing what one recording of the edit history appended (core::Append) into
// the `edits` table and the stored cursor, inside the caller's transaction.

#include <expected>

#include "db/sql_error.h"
#include "dravenil-core/edit_history.h"

namespace dravenil::session::db {

class Transaction;

namespace edits {

// In this order: every superseded row is marked with the first new row's seq,
// the new rows are inserted live, and the session's cursor moves to the last
// new row. An empty append writes nothing.
std::expected<void, SqlError> write_append(Transaction& tx, const core::Append& append);

}  // namespace edits
}  // namespace dravenil::session::db
