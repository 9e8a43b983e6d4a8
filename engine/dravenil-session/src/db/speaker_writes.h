#pragma once

// The writes a speaker-detection publish makes inside its transaction. Each
// stops at the first failing statement and returns its error unchanged; the
// caller rolls back.

#include <expected>
#include <optional>
#include <span>
#include <utility>

#include "db/sql_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/speaker_binding.h"
#include "dravenil-core/transcript/speakers/stored_run.h"
#include "dravenil-core/units.h"

namespace dravenil::session::db {

class Connection;

namespace speaker_writes {

// The run's row, then one activity row per activity run, numbered from 0.
std::expected<void, SqlError> insert_run(Connection& conn, const core::transcript::speakers::StoredRun& run,
                                         const core::transcript::speakers::SpeakerActivity& activity);

// One binding row per entry, in order; no participant is stored as NULL.
std::expected<void, SqlError> insert_bindings(
    Connection& conn, const core::SpeakerRunId& run,
    std::span<const std::pair<core::SpeakerSlot, std::optional<core::ParticipantId>>> bindings);

// Makes `run` the track's current run; a track without a row changes nothing.
std::expected<void, SqlError> set_current_run(Connection& conn, const core::TrackId& track,
                                              const core::SpeakerRunId& run);

// Deletes the binding rows of the pairs; a pair without a row is no failure.
std::expected<void, SqlError> delete_bindings(Connection& conn,
                                              std::span<const core::transcript::speakers::RunSlot> pairs);

}  // namespace speaker_writes
}  // namespace dravenil::session::db
