#include "db/connection.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v13 {

// Group transcription operations and the tracks they add.
StepResult migrate_v13(Connection& conn) {
  return conn.exec(R"sql(
CREATE TABLE transcription_operations (
  id TEXT PRIMARY KEY NOT NULL,
  intent TEXT NOT NULL,
  state TEXT NOT NULL,
  add_files INTEGER NOT NULL CHECK (add_files IN (0, 1))
) STRICT;
CREATE TABLE transcription_add_members (
  track_id TEXT PRIMARY KEY NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  operation_id TEXT NOT NULL REFERENCES transcription_operations(id),
  settled INTEGER NOT NULL CHECK (settled IN (0, 1))
) STRICT;
)sql");
}

}  // namespace dravenil::session::db::schema_v13
