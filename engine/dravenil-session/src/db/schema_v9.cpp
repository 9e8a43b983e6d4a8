#include "db/connection.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v9 {

// The workspace the project belongs to.
StepResult migrate_v9(Connection& conn) { return conn.exec("ALTER TABLE session ADD COLUMN workspace_token TEXT;"); }

}  // namespace dravenil::session::db::schema_v9
