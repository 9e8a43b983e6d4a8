#pragma once

// Single-row questions about recordings, their native plans and the tracks
// they produced. Each runs one prepared statement for exactly one row and
// reads its columns by position; what the answer means is the caller's
// decision. No row at all is its own failure (is_no_rows), which callers
// tell apart from every other database failure.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/sql_error.h"
#include "db/statement.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::db {

class Connection;

namespace recording_rows {

// The failure of a statement that found no row.
SqlError no_rows();
bool is_no_rows(const SqlError& error);

// Prepares `sql`, binds `texts` as ?1, ?2 ... and steps once: the statement
// positioned on its first row. Fails before stepping when the text holds
// another number of parameters than given.
std::expected<Statement, SqlError> first_row(Connection& conn, std::string_view sql,
                                             std::span<const std::string> texts);

// "SELECT state FROM recordings WHERE id=?1".
std::expected<std::string, SqlError> state(Connection& conn, const core::RecordingId& recording);

// "SELECT id FROM recordings WHERE request_id=?1": the id text of the take
// prepared under the request.
std::expected<std::string, SqlError> id_of_request(Connection& conn, const core::RequestId& request);

// Whether the project holds any recording.
std::expected<bool, SqlError> any(Connection& conn);

struct StateAndRate {
  std::string state;
  std::int64_t session_rate = 0;
};
std::expected<StateAndRate, SqlError> state_and_rate(Connection& conn, const core::RecordingId& recording);

// Over every recording: how many, and the least id, state and rate (absent
// when there is none). Always one row, also for a project without recordings.
struct Census {
  std::int64_t count = 0;
  std::optional<std::string> least_id;
  std::optional<std::string> least_state;
  std::optional<std::int64_t> least_rate;
};
std::expected<Census, SqlError> census(Connection& conn);

struct Counters {
  std::int64_t captured = 0;
  std::int64_t written = 0;
  std::int64_t checkpoint = 0;
  std::optional<std::int64_t> usable;
};
std::expected<Counters, SqlError> counters(Connection& conn, const core::RecordingId& recording);

// How many tracks were made from the recording.
std::expected<std::int64_t, SqlError> track_count(Connection& conn, const core::RecordingId& recording);

// The stored native capture plan: planned and active layouts as JSON text.
struct NativeRow {
  std::int64_t generation = 0;
  std::string planned;
  std::optional<std::string> active;
  std::optional<std::string> first_fault;  // only read by native_receipt
};
std::expected<NativeRow, SqlError> native_receipt(Connection& conn, const core::RecordingId& recording);
std::expected<NativeRow, SqlError> native_plan(Connection& conn, const core::RecordingId& recording);

// The first recorded track (in track order) holding this content.
struct RecordedSource {
  std::int64_t source_rate = 0;
  std::int64_t usable_frames = 0;
};
std::expected<RecordedSource, SqlError> recorded_source(Connection& conn, const core::ContentHash& hash);

// Whether the track is attached to the recording (false, not no-rows, when not).
std::expected<bool, SqlError> attached_track(Connection& conn, const core::TrackId& track,
                                             const core::RecordingId& recording);

}  // namespace recording_rows
}  // namespace dravenil::session::db
