#pragma once

// The rows of the forced-alignment passes (`alignment_passes`) and their aligned
// words (`aligned_words`): read whole when a project opens, numbered and written
// when a pass is stored, pruned when a new whole pass replaces a transcript's
// earlier ones.
//
// The readers turn every fault into SessionCorrupt with a fixed detail and return
// nothing partly loaded. The writers run inside the caller's write transaction
// and return the database error unchanged.

#include <cstdint>
#include <expected>
#include <vector>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_pass.h"

namespace dravenil::session::db {

class Connection;

namespace alignment {

// Every pass with its words, in created_seq order; empty when the alignment
// tables are missing (they are rebuilt when the project is opened for writing).
// Also reads a database of version 5 or later that is not yet upgraded: before
// version 12 words carry no kept span.
core::Result<std::vector<core::StoredPass>> load_alignment(Connection& conn);

// The words of one pass in row order; `kept_columns` says whether the table has
// `kept_start` and `kept_end`.
core::Result<std::vector<core::transcript::alignment::AlignmentRow>> load_words(Connection& conn, std::int64_t pass_id,
                                                                                bool kept_columns);

// The number of the next pass: one above the largest ever used, so numbers are
// never reused, also after pruning; 1 when no pass was ever stored.
std::expected<std::int64_t, SqlError> next_alignment_seq(Connection& conn);

// Writes the pass under `pass.created_seq` (its id and its created_seq) with its
// words in list order.
std::expected<void, SqlError> insert_alignment(Connection& conn, const core::StoredPass& pass);

// Deletes every pass of the transcript except the one numbered `keep`, whole or
// window, stored or failed, with their words.
std::expected<void, SqlError> prune_alignment(Connection& conn, const core::TranscriptId& transcript,
                                              std::uint64_t keep);

// SessionCorrupt "alignment tables could not be read"; the database's text is
// dropped.
core::EngineError read_error(const SqlError& error);

}  // namespace alignment
}  // namespace dravenil::session::db
