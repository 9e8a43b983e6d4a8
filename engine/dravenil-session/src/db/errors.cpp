#include "dravenil-session/db/errors.h"

#include <utility>

namespace dravenil::session::db {

core::EngineError corrupt(std::string detail) {
  return core::EngineError::SessionCorrupt{std::move(detail)};
}

core::EngineError io(const std::filesystem::path& path, const SqlError& error) {
  return core::EngineError::IoError{path.string(), error.message};
}

}  // namespace dravenil::session::db
