#include "db/connection.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v7 {

// Tracks get an explicit order and may come from a recording; the same media may now
// appear twice, so content hashes are no longer unique. Existing tracks keep their
// insertion order (their rowid) as their order.
StepResult migrate_v7(Connection& conn) {
  return conn.exec(R"sql(
CREATE TABLE tracks_v7 (
  id TEXT PRIMARY KEY NOT NULL,
  content_hash TEXT NOT NULL,
  name TEXT NOT NULL,
  media_file TEXT NOT NULL UNIQUE,
  import_request_id TEXT NOT NULL,
  source_rate INTEGER NOT NULL CHECK (source_rate > 0),
  frames INTEGER CHECK (frames IS NULL OR frames > 0),
  resampled INTEGER NOT NULL DEFAULT 0 CHECK (resampled IN (0, 1)),
  downmixed INTEGER NOT NULL DEFAULT 0 CHECK (downmixed IN (0, 1)),
  participant TEXT REFERENCES participants(id),
  current_speaker_run TEXT REFERENCES speaker_runs(id),
  track_order INTEGER NOT NULL UNIQUE CHECK (track_order > 0),
  recording_id TEXT,
  recording_ordinal INTEGER CHECK (recording_ordinal BETWEEN 0 AND 7),
  usable_frames INTEGER CHECK (usable_frames IS NULL OR usable_frames > 0),
  CHECK ((recording_id IS NULL AND recording_ordinal IS NULL AND usable_frames IS NULL)
      OR (recording_id IS NOT NULL AND recording_ordinal IS NOT NULL AND usable_frames IS NOT NULL))
) STRICT;
INSERT INTO tracks_v7 (id, content_hash, name, media_file, import_request_id, source_rate, frames, resampled, downmixed, participant, current_speaker_run, track_order)
  SELECT id, content_hash, name, media_file, import_request_id, source_rate, frames, resampled, downmixed, participant, current_speaker_run, rowid FROM tracks ORDER BY rowid;
DROP TABLE tracks;
ALTER TABLE tracks_v7 RENAME TO tracks;
CREATE INDEX tracks_by_hash_order ON tracks(content_hash,track_order);
CREATE TABLE recordings (
  id TEXT NOT NULL PRIMARY KEY,
  request_id TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL CHECK (state IN ('prepared', 'recording', 'interrupted', 'sealed', 'attached', 'failed_start')),
  session_rate INTEGER NOT NULL CHECK (session_rate > 0),
  captured_frames INTEGER NOT NULL DEFAULT 0 CHECK (captured_frames >= 0),
  written_frames INTEGER NOT NULL DEFAULT 0 CHECK (written_frames >= 0),
  checkpoint_frames INTEGER NOT NULL DEFAULT 0 CHECK (checkpoint_frames >= 0),
  usable_frames INTEGER CHECK (usable_frames IS NULL OR usable_frames > 0),
  failure_code TEXT,
  started_utc TEXT NOT NULL,
  generation INTEGER NOT NULL DEFAULT 0 CHECK (generation >= 0),
  CHECK (checkpoint_frames <= written_frames),
  CHECK (written_frames <= captured_frames)
) STRICT;
CREATE TABLE recording_inputs (
  recording_id TEXT NOT NULL REFERENCES recordings(id),
  ordinal INTEGER NOT NULL CHECK (ordinal BETWEEN 0 AND 7),
  name TEXT NOT NULL,
  source_path TEXT NOT NULL UNIQUE,
  sealed_hash TEXT,
  written_frames INTEGER NOT NULL DEFAULT 0 CHECK (written_frames >= 0),
  native_device_uid TEXT,
  native_channel INTEGER,
  native_rate INTEGER,
  PRIMARY KEY (recording_id, ordinal)
) STRICT;
CREATE TABLE recording_cues (
  recording_id TEXT NOT NULL REFERENCES recordings(id),
  number INTEGER NOT NULL CHECK (number > 0),
  request_id TEXT NOT NULL UNIQUE,
  frame INTEGER NOT NULL CHECK (frame >= 0),
  disposition TEXT NOT NULL CHECK (disposition IN ('pending', 'normal', 'unavailable')),
  PRIMARY KEY (recording_id, number)
) STRICT;
)sql");
}

}  // namespace dravenil::session::db::schema_v7
