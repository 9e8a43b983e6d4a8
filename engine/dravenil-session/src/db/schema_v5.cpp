#include <array>
#include <string_view>

#include "db/connection.h"
#include "db/statement.h"
#include "schema_sql.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v5 {

StepResult migrate_v5(Connection& conn) {
  if (auto r = conn.exec(schema_sql::alignment_batch); !r) return r;
  return conn.exec("ALTER TABLE cut_sources ADD COLUMN kept TEXT;");
}

std::expected<bool, SqlError> rebuildable_missing(Connection& conn) {
  auto exists =
      Statement::prepare(conn, "SELECT EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1)");
  if (!exists) return std::unexpected(exists.error());
  constexpr std::array<std::string_view, 2> tables = {"alignment_passes", "aligned_words"};
  for (const std::string_view table : tables) {
    exists->reset();
    exists->bind(1, table);
    auto row = exists->step();
    if (!row) return std::unexpected(row.error());
    if (!*row || exists->int64(0).value_or(0) == 0) return true;
  }
  return false;
}

std::expected<bool, SqlError> recreate_missing(Connection& conn) {
  auto missing = rebuildable_missing(conn);
  if (!missing) return missing;
  if (!*missing) return false;
  if (auto r = conn.exec(schema_sql::alignment_batch); !r) return std::unexpected(r.error());
  return true;
}

}  // namespace dravenil::session::db::schema_v5
