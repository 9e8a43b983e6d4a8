#include "db/errors.h"

#include <utility>

#include <sqlite3.h>

namespace dravenil::session::db {

core::EngineError corrupt(std::string detail) { return core::EngineError::SessionCorrupt{std::move(detail)}; }

core::EngineError io(const std::filesystem::path& path, const SqlError& error) {
  return core::EngineError::IoError{path.string(), error.message};
}

core::EngineError failure(const std::filesystem::path& path, const SqlError& error) {
  if (error.primary() == SQLITE_FULL) return core::EngineError::InsufficientDiskSpace{4096, 0};
  return io(path, error);
}

}  // namespace dravenil::session::db
