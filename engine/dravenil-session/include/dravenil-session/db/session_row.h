#pragma once

#include <expected>
#include <string_view>

#include "dravenil-core/uuid.h"
#include "dravenil-session/db/sql_error.h"

namespace dravenil::session::db {

class Connection;

namespace session_row {

// The project row of a new database: its id and title; every other column takes
// its default (no rate yet, cursor 0).
std::expected<void, SqlError> insert(Connection& conn, const core::Uuid& session_id,
                                     std::string_view title);

}  // namespace session_row
}  // namespace dravenil::session::db
