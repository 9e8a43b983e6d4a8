#include "db/connection.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v12 {

StepResult add_kept_columns(Connection& conn) {
  auto query = DRAVENIL_TRY(Statement::prepare(
      conn,
      "SELECT EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'aligned_words') "
      "AND NOT EXISTS (SELECT 1 FROM pragma_table_info('aligned_words') WHERE name = 'kept_start')"));
  const bool needed = DRAVENIL_TRY(query.step()) && query.int64(0).value_or(0) != 0;
  if (!needed) return {};
  return conn.exec(R"sql(
ALTER TABLE aligned_words ADD COLUMN kept_start INTEGER;
ALTER TABLE aligned_words ADD COLUMN kept_end INTEGER CHECK ((kept_start IS NULL AND kept_end IS NULL) OR (placed = 0 AND kept_start IS NOT NULL AND kept_end IS NOT NULL AND kept_start >= 0 AND kept_end > kept_start));
)sql");
}

StepResult migrate_v12(Connection& conn) { return add_kept_columns(conn); }

}  // namespace dravenil::session::db::schema_v12
