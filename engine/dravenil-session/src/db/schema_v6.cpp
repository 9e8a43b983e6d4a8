#include "db/connection.h"
#include "dravenil-core/try.h"
#include "schema_sql.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v6 {

// Studio switches of the project and the records of its processed-audio caches.
StepResult migrate_v6(Connection& conn) {
  DRAVENIL_TRY(conn.exec(R"sql(
ALTER TABLE session ADD COLUMN cleanup_on INTEGER NOT NULL DEFAULT 0 CHECK (cleanup_on IN (0, 1));
ALTER TABLE session ADD COLUMN cleanup_amount TEXT NOT NULL DEFAULT 'medium' CHECK (cleanup_amount IN ('light', 'medium'));
ALTER TABLE session ADD COLUMN levels_on INTEGER NOT NULL DEFAULT 0 CHECK (levels_on IN (0, 1));
)sql"));
  return conn.exec(schema_sql::processed_caches);
}

}  // namespace dravenil::session::db::schema_v6
