#include "db/connection.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "schema_sql.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v11 {

// Dismissed sounds join the history and the cut sources; the wordless set appears.
StepResult migrate_v11(Connection& conn) {
  DRAVENIL_TRY(conn.exec(R"sql(
CREATE TABLE edits_v11 (
  seq INTEGER PRIMARY KEY,
  request_id TEXT NOT NULL UNIQUE,
  batch_id TEXT NOT NULL,
  cut_id TEXT,
  kind TEXT NOT NULL CHECK (kind IN ('cut', 'nudge', 'remove', 'correct', 'assign_speaker', 'insert', 'delete_insert', 'clear_overlay', 'rebind', 'retire', 'reassign_track', 'chapter_add', 'chapter_rename', 'chapter_move', 'chapter_remove', 'dismiss_sound')),
  payload TEXT NOT NULL,
  superseded_by_seq INTEGER REFERENCES edits(seq) DEFERRABLE INITIALLY DEFERRED,
  CHECK ((cut_id IS NULL) = (kind IN ('correct', 'assign_speaker', 'insert', 'delete_insert', 'clear_overlay', 'rebind', 'retire', 'reassign_track', 'chapter_add', 'chapter_rename', 'chapter_move', 'chapter_remove', 'dismiss_sound')))
) STRICT;
INSERT INTO edits_v11 (seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq)
  SELECT seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq FROM edits ORDER BY seq;
DROP TABLE edits;
ALTER TABLE edits_v11 RENAME TO edits;
)sql"));
  DRAVENIL_TRY(conn.exec(schema_sql::edits_batch_index));
  DRAVENIL_TRY(conn.exec(R"sql(
CREATE TABLE cut_sources_v11 (
  cut_id TEXT NOT NULL PRIMARY KEY,
  run_id TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('words', 'filler', 'pause', 'sound', 'mixed')),
  refs TEXT NOT NULL,
  ranges TEXT NOT NULL,
  texts TEXT NOT NULL,
  kept TEXT
) STRICT;
INSERT INTO cut_sources_v11 (cut_id, run_id, kind, refs, ranges, texts, kept)
  SELECT cut_id, run_id, kind, refs, ranges, texts, kept FROM cut_sources ORDER BY rowid;
DROP TABLE cut_sources;
ALTER TABLE cut_sources_v11 RENAME TO cut_sources;
)sql"));
  DRAVENIL_TRY(conn.exec(schema_sql::cut_sources_run_index));
  return conn.exec(schema_sql::wordless_set);
}

std::expected<bool, SqlError> missing(Connection& conn) {
  auto query = DRAVENIL_TRY(Statement::prepare(
      conn, "SELECT NOT EXISTS (SELECT 1 FROM sqlite_schema WHERE name = 'wordless_set' AND type = 'table')"));
  return DRAVENIL_TRY(query.step()) && query.int64(0).value_or(0) != 0;
}

}  // namespace dravenil::session::db::schema_v11
