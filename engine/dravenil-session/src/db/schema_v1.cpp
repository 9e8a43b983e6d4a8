#include "db/connection.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema {

// The first schema: the project row, speakers, tracks with their import requests
// and the edit history in its first form (cuts only, one cut id per row).
StepResult create_v1(Connection& conn) {
  return conn.exec(R"sql(
CREATE TABLE session (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  id TEXT NOT NULL,
  title TEXT NOT NULL,
  session_rate INTEGER CHECK (session_rate IS NULL OR session_rate > 0),
  cursor INTEGER NOT NULL DEFAULT 0 CHECK (cursor >= 0)
) STRICT;
CREATE TABLE participants (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  colour TEXT NOT NULL
) STRICT;
CREATE TABLE tracks (
  id TEXT PRIMARY KEY NOT NULL,
  content_hash TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  media_file TEXT NOT NULL UNIQUE,
  import_request_id TEXT NOT NULL,
  source_rate INTEGER NOT NULL CHECK (source_rate > 0),
  frames INTEGER CHECK (frames IS NULL OR frames > 0),
  resampled INTEGER NOT NULL DEFAULT 0 CHECK (resampled IN (0, 1)),
  downmixed INTEGER NOT NULL DEFAULT 0 CHECK (downmixed IN (0, 1)),
  participant TEXT REFERENCES participants(id)
) STRICT;
CREATE TABLE import_requests (
  request_id TEXT NOT NULL PRIMARY KEY,
  track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE
) STRICT;
CREATE TABLE edits (
  seq INTEGER PRIMARY KEY,
  request_id TEXT NOT NULL UNIQUE,
  cut_id TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('cut', 'nudge', 'remove')),
  payload TEXT NOT NULL,
  superseded_by_seq INTEGER REFERENCES edits(seq) DEFERRABLE INITIALLY DEFERRED
) STRICT;
)sql");
}

}  // namespace dravenil::session::db::schema
