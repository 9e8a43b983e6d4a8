#pragma once

// Statements that more than one place runs: a migration step and the opening of a
// project for writing, which recreates the rebuildable tables when they are gone.
// Their text is part of the file format: the shape check compares index statements
// byte for byte with what the steps create.

#include <string_view>

namespace dravenil::session::db::schema_sql {

// The alignment batch of step 5. Its IF NOT EXISTS forms create only what is missing.
inline constexpr std::string_view alignment_batch = R"sql(
CREATE TABLE IF NOT EXISTS alignment_passes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  transcript_id TEXT NOT NULL REFERENCES transcripts(id) ON DELETE CASCADE,
  content_hash TEXT NOT NULL,
  profile TEXT NOT NULL,
  compute_units TEXT CHECK (compute_units IN ('cpu_and_gpu', 'cpu_only')),
  kind TEXT NOT NULL CHECK (kind IN ('whole', 'window')),
  outcome TEXT NOT NULL CHECK (outcome IN ('stored', 'model_unavailable', 'model_output_invalid', 'lease_revoked', 'engine_error')),
  created_seq INTEGER NOT NULL UNIQUE CHECK (created_seq > 0),
  retried INTEGER NOT NULL CHECK (retried IN (0, 1))
) STRICT;
CREATE INDEX IF NOT EXISTS alignment_track ON alignment_passes(track_id, transcript_id);
CREATE TABLE IF NOT EXISTS aligned_words (
  pass_id INTEGER NOT NULL REFERENCES alignment_passes(id) ON DELETE CASCADE,
  token_key TEXT NOT NULL,
  word_count INTEGER NOT NULL CHECK (word_count >= 0),
  prev_key TEXT,
  prev_count INTEGER,
  next_key TEXT,
  next_count INTEGER,
  start INTEGER,
  end INTEGER,
  placed INTEGER NOT NULL CHECK (placed IN (0, 1)),
  PRIMARY KEY (pass_id, token_key),
  CHECK ((placed = 0 AND start IS NULL AND end IS NULL) OR (placed = 1 AND start >= 0 AND end > start)),
  CHECK ((prev_key IS NULL) = (prev_count IS NULL)),
  CHECK ((next_key IS NULL) = (next_count IS NULL))
) STRICT;
)sql";

// Step 6, and again at every open for writing.
inline constexpr std::string_view processed_caches = R"sql(
CREATE TABLE IF NOT EXISTS processed_caches (
  key TEXT NOT NULL,
  track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  stage TEXT NOT NULL CHECK (stage IN ('cleaned', 'processed')),
  state TEXT NOT NULL CHECK (state IN ('pending', 'effective')),
  findings TEXT NOT NULL,
  figures TEXT NOT NULL,
  engine_identity TEXT NOT NULL,
  job_generation INTEGER NOT NULL CHECK (job_generation >= 0),
  balance_id TEXT,
  PRIMARY KEY (track_id, stage, key),
  UNIQUE (track_id, stage, state)
) STRICT;
)sql";

// Step 11, and again at every open for writing.
inline constexpr std::string_view wordless_set = R"sql(
CREATE TABLE IF NOT EXISTS wordless_set (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  key TEXT NOT NULL,
  intervals TEXT NOT NULL
) STRICT;
)sql";

// The index of the edit history by batch, created again after every rebuild of `edits`.
inline constexpr std::string_view edits_batch_index = "CREATE INDEX edits_batch ON edits(batch_id);";

// The index of cut sources by run, created again after the rebuild of step 11.
inline constexpr std::string_view cut_sources_run_index = "CREATE INDEX cut_sources_run ON cut_sources(run_id);";

}  // namespace dravenil::session::db::schema_sql
