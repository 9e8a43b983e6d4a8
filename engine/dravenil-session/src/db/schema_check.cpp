#include "db/schema_check.h"

#include <fmt/format.h>

#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "schema_shape.h"

namespace dravenil::session::db::schema {

core::Result<void> check_integrity(Connection& conn) {
  auto query = Statement::prepare(conn, "PRAGMA integrity_check");
  if (!query) return std::unexpected(corrupt(query.error().message));
  auto row = query->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  const std::string first = *row ? query->text(0).value_or("") : std::string();
  if (first == "ok") return {};
  return std::unexpected(corrupt(fmt::format("integrity_check: {}", first)));
}

core::Result<void> check_tables_with(Connection& conn, std::span<const migrate::Migration> steps) {
  DRAVENIL_TRY(schema_shape::check(conn, steps));
  auto query = Statement::prepare(conn, "SELECT count(*) FROM session");
  if (!query) return std::unexpected(corrupt(query.error().message));
  auto row = query->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  const std::int64_t count = *row ? query->int64(0).value_or(0) : 0;
  if (count != 1) return std::unexpected(corrupt(fmt::format("the session table holds {} rows", count)));
  return {};
}

}  // namespace dravenil::session::db::schema
