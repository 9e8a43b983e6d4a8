#include "db/connection.h"
#include "dravenil-core/try.h"
#include "schema_sql.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v10 {

// Chapter marks join the history; companion-file settings join the project row.
StepResult migrate_v10(Connection& conn) {
  DRAVENIL_TRY(conn.exec(R"sql(
CREATE TABLE edits_v10 (
  seq INTEGER PRIMARY KEY,
  request_id TEXT NOT NULL UNIQUE,
  batch_id TEXT NOT NULL,
  cut_id TEXT,
  kind TEXT NOT NULL CHECK (kind IN ('cut', 'nudge', 'remove', 'correct', 'assign_speaker', 'insert', 'delete_insert', 'clear_overlay', 'rebind', 'retire', 'reassign_track', 'chapter_add', 'chapter_rename', 'chapter_move', 'chapter_remove')),
  payload TEXT NOT NULL,
  superseded_by_seq INTEGER REFERENCES edits(seq) DEFERRABLE INITIALLY DEFERRED,
  CHECK ((cut_id IS NULL) = (kind IN ('correct', 'assign_speaker', 'insert', 'delete_insert', 'clear_overlay', 'rebind', 'retire', 'reassign_track', 'chapter_add', 'chapter_rename', 'chapter_move', 'chapter_remove')))
) STRICT;
INSERT INTO edits_v10 (seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq)
  SELECT seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq FROM edits ORDER BY seq;
DROP TABLE edits;
ALTER TABLE edits_v10 RENAME TO edits;
)sql"));
  DRAVENIL_TRY(conn.exec(schema_sql::edits_batch_index));
  return conn.exec(R"sql(
ALTER TABLE session ADD COLUMN include_chapters INTEGER CHECK (include_chapters IS NULL OR include_chapters IN (0, 1));
ALTER TABLE session ADD COLUMN transcript_formats TEXT NOT NULL DEFAULT '';
ALTER TABLE session ADD COLUMN transcript_speaker_names INTEGER NOT NULL DEFAULT 0 CHECK (transcript_speaker_names IN (0, 1));
ALTER TABLE session ADD COLUMN last_companions TEXT;
)sql");
}

}  // namespace dravenil::session::db::schema_v10
