#pragma once

// The project's participants (`participants`) and the participant each track
// belongs to (`tracks.participant`).

#include <expected>
#include <optional>
#include <vector>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/participant_row.h"

namespace dravenil::session::db {

class Connection;

namespace participants {

using ParticipantRow = core::transcript::speakers::ParticipantRow;

// Every participant in insertion order, or the first fault.
core::Result<std::vector<ParticipantRow>> load_participants(Connection& conn);

// Inserts the participant, or updates name, colour and flag of the one with its
// id; an updated participant keeps its place in the loaded order.
std::expected<void, SqlError> upsert_participant(Connection& conn, const ParticipantRow& row);

// Assigns the track to a participant, or to none. A track without a row is left
// alone; a participant without a row is refused by the table's foreign key.
std::expected<void, SqlError> set_track_participant(Connection& conn, const core::TrackId& track,
                                                    const std::optional<core::ParticipantId>& participant);

}  // namespace participants
}  // namespace dravenil::session::db
