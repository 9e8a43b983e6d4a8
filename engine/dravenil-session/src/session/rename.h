#pragma once

// Storing a project's title: "UPDATE session SET title = ?1 WHERE singleton = 1"
// in one immediate transaction. The title is stored as given (callers normalise
// it first); database failures follow the session store's rule (full disk:
// InsufficientDiskSpace 4096/0, else IoError with the database path).

#include <string_view>

#include "dravenil-core/engine_error.h"

namespace dravenil::session::db {
class Database;
}

namespace dravenil::session::rename {

core::Result<void> write_title(db::Database& database, std::string_view title);

}  // namespace dravenil::session::rename
