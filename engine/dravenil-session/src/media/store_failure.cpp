#include "store_failure.h"

#include <sqlite3.h>

#include "db/errors.h"

namespace dravenil::session::media {

core::EngineError store_failure(const std::filesystem::path& database, const db::SqlError& error,
                                std::uint64_t needed) {
  if (error.primary() == SQLITE_FULL) return core::EngineError::InsufficientDiskSpace{needed, 0};
  return db::io(database, error);
}

core::EngineError with_needed(core::EngineError error, std::uint64_t needed) {
  if (auto* full = std::get_if<core::EngineError::InsufficientDiskSpace>(&error.kind)) {
    full->needed = needed;
  }
  return error;
}

}  // namespace dravenil::session::media
