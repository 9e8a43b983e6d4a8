#include <array>
#include <string_view>

#include "db/connection.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "schema_sql.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v5 {

StepResult migrate_v5(Connection& conn) {
  DRAVENIL_TRY(conn.exec(schema_sql::alignment_batch));
  return conn.exec("ALTER TABLE cut_sources ADD COLUMN kept TEXT;");
}

std::expected<bool, SqlError> rebuildable_missing(Connection& conn) {
  Statement exists = DRAVENIL_TRY(
      Statement::prepare(conn, "SELECT EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1)"));
  constexpr std::array<std::string_view, 2> tables = {"alignment_passes", "aligned_words"};
  for (const std::string_view table : tables) {
    exists.reset();
    exists.bind(1, table);
    if (!DRAVENIL_TRY(exists.step()) || exists.int64(0).value_or(0) == 0) return true;
  }
  return false;
}

std::expected<bool, SqlError> recreate_missing(Connection& conn) {
  if (!DRAVENIL_TRY(rebuildable_missing(conn))) return false;
  DRAVENIL_TRY(conn.exec(schema_sql::alignment_batch));
  return true;
}

}  // namespace dravenil::session::db::schema_v5
