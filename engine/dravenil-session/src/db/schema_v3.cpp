#include "db/connection.h"
#include "dravenil-core/try.h"
#include "schema_sql.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v3 {

// Adds the speaker kinds to the history and the stored speaker-detection runs.
StepResult migrate_v3(Connection& conn) {
  DRAVENIL_TRY(conn.exec(R"sql(
CREATE TABLE edits_v3 (
  seq INTEGER PRIMARY KEY,
  request_id TEXT NOT NULL UNIQUE,
  batch_id TEXT NOT NULL,
  cut_id TEXT,
  kind TEXT NOT NULL CHECK (kind IN ('cut', 'nudge', 'remove', 'correct', 'assign_speaker', 'insert', 'delete_insert', 'clear_overlay', 'rebind', 'retire', 'reassign_track')),
  payload TEXT NOT NULL,
  superseded_by_seq INTEGER REFERENCES edits(seq) DEFERRABLE INITIALLY DEFERRED,
  CHECK ((cut_id IS NULL) = (kind IN ('correct', 'assign_speaker', 'insert', 'delete_insert', 'clear_overlay', 'rebind', 'retire', 'reassign_track')))
) STRICT;
INSERT INTO edits_v3 (seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq)
  SELECT seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq FROM edits ORDER BY seq;
DROP TABLE edits;
ALTER TABLE edits_v3 RENAME TO edits;
)sql"));
  DRAVENIL_TRY(conn.exec(schema_sql::edits_batch_index));
  return conn.exec(R"sql(
CREATE TABLE speaker_runs (
  id TEXT NOT NULL PRIMARY KEY,
  track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  content_hash TEXT NOT NULL,
  cache_format_version INTEGER NOT NULL CHECK (cache_format_version > 0),
  session_rate INTEGER NOT NULL CHECK (session_rate > 0),
  frames INTEGER NOT NULL CHECK (frames > 0),
  resampled INTEGER NOT NULL CHECK (resampled IN (0, 1)),
  downmixed INTEGER NOT NULL CHECK (downmixed IN (0, 1)),
  profile TEXT NOT NULL,
  created_at INTEGER NOT NULL
) STRICT;
CREATE INDEX speaker_runs_track ON speaker_runs(track_id);
CREATE TABLE speaker_activity (
  run_id TEXT NOT NULL REFERENCES speaker_runs(id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL CHECK (ordinal >= 0),
  first_cell INTEGER NOT NULL CHECK (first_cell >= 0),
  cell_count INTEGER NOT NULL CHECK (cell_count > 0),
  active_slot_mask INTEGER NOT NULL CHECK (active_slot_mask BETWEEN 1 AND 255),
  PRIMARY KEY (run_id, ordinal)
) STRICT;
CREATE TABLE speaker_bindings (
  run_id TEXT NOT NULL REFERENCES speaker_runs(id) ON DELETE CASCADE,
  slot INTEGER NOT NULL CHECK (slot BETWEEN 0 AND 7),
  participant_id TEXT REFERENCES participants(id),
  PRIMARY KEY (run_id, slot)
) STRICT;
ALTER TABLE tracks ADD COLUMN current_speaker_run TEXT REFERENCES speaker_runs(id);
ALTER TABLE session ADD COLUMN detect_speakers INTEGER CHECK (detect_speakers IS NULL OR detect_speakers IN (0, 1));
)sql");
}

}  // namespace dravenil::session::db::schema_v3
