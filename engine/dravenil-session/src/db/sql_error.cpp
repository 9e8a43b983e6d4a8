#include "db/sql_error.h"

#include <fmt/format.h>

namespace dravenil::session::db {

SqlError SqlError::conversion(int column, const std::string& detail) {
  return SqlError{0, fmt::format("conversion failure in column {}: {}", column, detail)};
}

}  // namespace dravenil::session::db
