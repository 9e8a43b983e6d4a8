#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.h"
#include "db/settings.h"
#include "db/statement.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/try.h"
#include "dravenil-core/uuid.h"
#include "schema_sql.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v2 {

namespace {

SqlError not_a_uuid(std::int64_t seq) {
  return SqlError::conversion(1, fmt::format("edits.request_id of seq {} is not a UUID", seq));
}

// Every old edit becomes the first and only row of a batch that carries the old
// request id; the row itself gets a request id derived from it.
StepResult convert_history(Connection& conn) {
  auto read = DRAVENIL_TRY(Statement::prepare(
      conn, "SELECT seq, request_id, cut_id, kind, payload, superseded_by_seq FROM edits ORDER BY seq"));
  auto write = DRAVENIL_TRY(
      Statement::prepare(conn,
                         "INSERT INTO edits_v2 (seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));

  for (;;) {
    if (!DRAVENIL_TRY(read.step())) return {};
    // The old table is STRICT with these columns NOT NULL, so only `superseded_by_seq`
    // can be absent; a value of another class would have been refused on insert.
    const std::int64_t seq = read.int64(0).value_or(0);
    const auto request_text = read.text(1);
    const auto old_request = request_text
                                 ? core::Uuid::parse(*request_text)
                                 : std::expected<core::Uuid, std::string>(std::unexpected(std::string("not text")));
    if (!old_request) return std::unexpected(not_a_uuid(seq));

    const std::string batch_id = old_request->to_string();
    const std::string request_id = core::edit_row_request_id(*old_request, 0).to_string();
    write.reset();
    write.bind(1, seq)
        .bind(2, request_id)
        .bind(3, batch_id)
        .bind(4, read.text(2))
        .bind(5, read.text(3))
        .bind(6, read.text(4))
        .bind(7, read.int64(5));
    DRAVENIL_TRY(write.run());
  }
}

}  // namespace

StepResult migrate_v2(Connection& conn) {
  DRAVENIL_TRY(conn.exec(R"sql(
CREATE TABLE edits_v2 (
  seq INTEGER PRIMARY KEY,
  request_id TEXT NOT NULL UNIQUE,
  batch_id TEXT NOT NULL,
  cut_id TEXT,
  kind TEXT NOT NULL CHECK (kind IN ('cut', 'nudge', 'remove', 'correct', 'assign_speaker', 'insert', 'delete_insert', 'clear_overlay')),
  payload TEXT NOT NULL,
  superseded_by_seq INTEGER REFERENCES edits(seq) DEFERRABLE INITIALLY DEFERRED,
  CHECK ((cut_id IS NULL) = (kind IN ('correct', 'assign_speaker', 'insert', 'delete_insert', 'clear_overlay')))
) STRICT;
)sql"));
  DRAVENIL_TRY(convert_history(conn));
  DRAVENIL_TRY(conn.exec("DROP TABLE edits;"));
  DRAVENIL_TRY(conn.exec("ALTER TABLE edits_v2 RENAME TO edits;"));
  DRAVENIL_TRY(conn.exec(schema_sql::edits_batch_index));

  DRAVENIL_TRY(conn.exec(R"sql(
CREATE TABLE transcripts (
  id TEXT NOT NULL PRIMARY KEY,
  track_id TEXT NOT NULL UNIQUE REFERENCES tracks(id) ON DELETE CASCADE,
  engine TEXT NOT NULL CHECK (engine IN ('apple', 'whisper')),
  locale TEXT NOT NULL,
  model TEXT,
  word_count INTEGER NOT NULL CHECK (word_count >= 0),
  created_at INTEGER NOT NULL,
  speech_level REAL NOT NULL CHECK (speech_level >= 0)
) STRICT;
CREATE TABLE words (
  transcript_id TEXT NOT NULL REFERENCES transcripts(id) ON DELETE CASCADE,
  idx INTEGER NOT NULL CHECK (idx >= 0),
  text TEXT NOT NULL,
  start INTEGER NOT NULL CHECK (start >= 0),
  end INTEGER NOT NULL CHECK (end > start),
  confidence REAL CHECK (confidence IS NULL OR (confidence >= 0 AND confidence <= 1)),
  untrimmed INTEGER NOT NULL DEFAULT 0 CHECK (untrimmed IN (0, 1)),
  PRIMARY KEY (transcript_id, idx)
) STRICT;
CREATE TABLE cut_sources (
  cut_id TEXT NOT NULL PRIMARY KEY,
  run_id TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('words', 'filler', 'pause', 'mixed')),
  refs TEXT NOT NULL,
  ranges TEXT NOT NULL,
  texts TEXT NOT NULL
) STRICT;
CREATE INDEX cut_sources_run ON cut_sources(run_id);
CREATE TABLE stored_jobs (
  job_id TEXT NOT NULL PRIMARY KEY,
  track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE
) STRICT;
CREATE TABLE requests (
  request_id TEXT NOT NULL PRIMARY KEY,
  kind TEXT NOT NULL,
  result TEXT NOT NULL
) STRICT;
CREATE TABLE dismissed_orphans (
  edit_id INTEGER PRIMARY KEY NOT NULL REFERENCES edits(seq)
) STRICT;
ALTER TABLE participants ADD COLUMN retired INTEGER NOT NULL DEFAULT 0 CHECK (retired IN (0, 1));
ALTER TABLE session ADD COLUMN natural_gap INTEGER CHECK (natural_gap IS NULL OR natural_gap >= 0);
ALTER TABLE session ADD COLUMN long_pause INTEGER CHECK (long_pause IS NULL OR long_pause > 0);
ALTER TABLE session ADD COLUMN collapse_pauses INTEGER NOT NULL DEFAULT 0 CHECK (collapse_pauses IN (0, 1));
ALTER TABLE session ADD COLUMN discourse_fillers INTEGER NOT NULL DEFAULT 0 CHECK (discourse_fillers IN (0, 1));
ALTER TABLE session ADD COLUMN default_engine TEXT NOT NULL DEFAULT 'apple' CHECK (default_engine IN ('apple', 'whisper'));
ALTER TABLE session ADD COLUMN default_locale TEXT NOT NULL DEFAULT 'en-US';
)sql"));
  return settings::backfill_durations(conn);
}

}  // namespace dravenil::session::db::schema_v2
