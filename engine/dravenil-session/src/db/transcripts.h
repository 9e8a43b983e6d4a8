#pragma once

// The stored transcripts (`transcripts` with their `words`) and the two sets kept
// beside them: the transcription jobs whose results were stored (`stored_jobs`)
// and the orphaned edits the user dismissed (`dismissed_orphans`).
//
// The readers turn every unreadable or out-of-range value into SessionCorrupt
// naming the table, column and row, and return nothing partly loaded. The writers
// run inside the caller's write transaction and return the database error
// unchanged; values the table constraints check (a word ending before it starts,
// a confidence outside 0 to 1) fail there.

#include <cstdint>
#include <expected>
#include <set>
#include <unordered_set>
#include <vector>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_transcript.h"

namespace dravenil::session::db {

class Connection;

namespace transcripts {

// Every transcript with its words, in rowid order.
core::Result<std::vector<core::StoredTranscript>> load_transcripts(Connection& conn);

// Replaces the track's transcript (the old one's words and everything else that
// hangs on it go with it, by the schema's cascades) and writes the words in list
// order. Answers the new transcript row's rowid; `transcript.rowid` is not read.
std::expected<std::int64_t, SqlError> replace_transcript(Connection& conn, const core::StoredTranscript& transcript,
                                                         std::int64_t created_at);

// Records that the job's result is stored; a job already recorded is no error.
std::expected<void, SqlError> insert_stored_job(Connection& conn, const core::JobId& job, const core::TrackId& track);

std::expected<std::unordered_set<core::JobId>, core::EngineError> load_stored_jobs(Connection& conn);

// Adds an edit to the dismissed orphans; one already dismissed is no error.
std::expected<void, SqlError> insert_dismissed(Connection& conn, core::EditId edit);

std::expected<std::set<core::EditId>, core::EngineError> load_dismissed(Connection& conn);

}  // namespace transcripts
}  // namespace dravenil::session::db
