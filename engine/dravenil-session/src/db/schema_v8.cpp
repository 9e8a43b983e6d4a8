#include "db/connection.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v8 {

// The native capture plan of a recording.
StepResult migrate_v8(Connection& conn) {
  return conn.exec(R"sql(
CREATE TABLE recording_native (
  recording_id TEXT NOT NULL PRIMARY KEY REFERENCES recordings(id),
  generation INTEGER NOT NULL CHECK (generation > 0),
  planned TEXT NOT NULL,
  active TEXT,
  first_fault TEXT
) STRICT;
)sql");
}

}  // namespace dravenil::session::db::schema_v8
