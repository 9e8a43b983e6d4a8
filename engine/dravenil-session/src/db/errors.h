#pragma once

// The two ways a failure of the session database becomes the engine's error.

#include <filesystem>
#include <string>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::session::db {

// "session database is corrupt: {detail}".
core::EngineError corrupt(std::string detail);

// "file system error at {path}: {SQLite's message}".
core::EngineError io(const std::filesystem::path& path, const SqlError& error);

// A failed statement, transaction or commit of a session command: a full disk
// becomes InsufficientDiskSpace (4096 bytes needed, 0 available), anything else io().
core::EngineError failure(const std::filesystem::path& path, const SqlError& error);

}  // namespace dravenil::session::db
