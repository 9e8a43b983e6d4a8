#include "db/recording_rows.h"

#include <array>
#include <utility>

#include <fmt/core.h>
#include <sqlite3.h>

#include "db/connection.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::recording_rows {

namespace {

// Reads a row's columns in order through `read`, after running `sql`.
template <class Row, class Read>
std::expected<Row, SqlError> one(Connection& conn, std::string_view sql, std::span<const std::string> texts,
                                 Read&& read) {
  auto stmt = DRAVENIL_TRY(first_row(conn, sql, texts));
  return read(stmt);
}

std::array<std::string, 1> ids(const auto& id) { return {id.to_string()}; }

}  // namespace

SqlError no_rows() { return SqlError{SQLITE_NOTFOUND, "the query returned no rows"}; }

bool is_no_rows(const SqlError& error) { return error.code == SQLITE_NOTFOUND; }

std::expected<Statement, SqlError> first_row(Connection& conn, std::string_view sql,
                                             std::span<const std::string> texts) {
  auto stmt = DRAVENIL_TRY(Statement::prepare(conn, sql));
  if (stmt.parameter_count() != static_cast<int>(texts.size())) {
    return std::unexpected(SqlError{SQLITE_RANGE, fmt::format("the statement takes {} parameters, {} given",
                                                              stmt.parameter_count(), texts.size())});
  }
  for (std::size_t i = 0; i < texts.size(); ++i) stmt.bind(static_cast<int>(i + 1), texts[i]);
  if (!DRAVENIL_TRY(stmt.step())) return std::unexpected(no_rows());
  return stmt;
}

std::expected<std::string, SqlError> state(Connection& conn, const core::RecordingId& recording) {
  return one<std::string>(conn, "SELECT state FROM recordings WHERE id=?1", ids(recording),
                          [](const Statement& s) { return s.read_text(0); });
}

std::expected<std::string, SqlError> id_of_request(Connection& conn, const core::RequestId& request) {
  return one<std::string>(conn, "SELECT id FROM recordings WHERE request_id=?1", ids(request),
                          [](const Statement& s) { return s.read_text(0); });
}

std::expected<bool, SqlError> any(Connection& conn) {
  return one<bool>(conn, "SELECT EXISTS(SELECT 1 FROM recordings)", {},
                   [](const Statement& s) { return s.read_bool(0); });
}

std::expected<StateAndRate, SqlError> state_and_rate(Connection& conn, const core::RecordingId& recording) {
  return one<StateAndRate>(conn, "SELECT state,session_rate FROM recordings WHERE id=?1", ids(recording),
                           [](const Statement& s) -> std::expected<StateAndRate, SqlError> {
                             auto state = DRAVENIL_TRY(s.read_text(0));
                             const auto rate = DRAVENIL_TRY(s.read_int64(1));
                             return StateAndRate{std::move(state), rate};
                           });
}

std::expected<Census, SqlError> census(Connection& conn) {
  return one<Census>(conn, "SELECT count(*),min(id),min(state),min(session_rate) FROM recordings", {},
                     [](const Statement& s) -> std::expected<Census, SqlError> {
                       const auto count = DRAVENIL_TRY(s.read_int64(0));
                       auto id = DRAVENIL_TRY(s.read_optional_text(1));
                       auto state = DRAVENIL_TRY(s.read_optional_text(2));
                       const auto rate = DRAVENIL_TRY(s.read_optional_int64(3));
                       return Census{count, std::move(id), std::move(state), rate};
                     });
}

std::expected<Counters, SqlError> counters(Connection& conn, const core::RecordingId& recording) {
  return one<Counters>(
      conn, "SELECT captured_frames,written_frames,checkpoint_frames,usable_frames FROM recordings WHERE id=?1",
      ids(recording), [](const Statement& s) -> std::expected<Counters, SqlError> {
        Counters c;
        for (auto [column, into] : {std::pair{0, &c.captured}, {1, &c.written}, {2, &c.checkpoint}}) {
          *into = DRAVENIL_TRY(s.read_int64(column));
        }
        c.usable = DRAVENIL_TRY(s.read_optional_int64(3));
        return c;
      });
}

std::expected<std::int64_t, SqlError> track_count(Connection& conn, const core::RecordingId& recording) {
  return one<std::int64_t>(conn, "SELECT count(*) FROM tracks WHERE recording_id=?1", ids(recording),
                           [](const Statement& s) { return s.read_int64(0); });
}

namespace {

std::expected<NativeRow, SqlError> read_native(const Statement& s, bool with_fault) {
  const auto generation = DRAVENIL_TRY(s.read_int64(0));
  auto planned = DRAVENIL_TRY(s.read_text(1));
  auto active = DRAVENIL_TRY(s.read_optional_text(2));
  NativeRow row{generation, std::move(planned), std::move(active), std::nullopt};
  if (with_fault) row.first_fault = DRAVENIL_TRY(s.read_optional_text(3));
  return row;
}

}  // namespace

std::expected<NativeRow, SqlError> native_receipt(Connection& conn, const core::RecordingId& recording) {
  return one<NativeRow>(conn,
                        "SELECT generation,planned,active,first_fault FROM recording_native WHERE recording_id=?1",
                        ids(recording), [](const Statement& s) { return read_native(s, true); });
}

std::expected<NativeRow, SqlError> native_plan(Connection& conn, const core::RecordingId& recording) {
  return one<NativeRow>(conn, "SELECT generation,planned,active FROM recording_native WHERE recording_id=?1",
                        ids(recording), [](const Statement& s) { return read_native(s, false); });
}

std::expected<RecordedSource, SqlError> recorded_source(Connection& conn, const core::ContentHash& hash) {
  const std::array<std::string, 1> texts{hash.to_string()};
  return one<RecordedSource>(
      conn,
      "SELECT source_rate,usable_frames FROM tracks WHERE content_hash=?1 AND recording_id IS NOT NULL "
      "ORDER BY track_order LIMIT 1",
      texts, [](const Statement& s) -> std::expected<RecordedSource, SqlError> {
        const auto rate = DRAVENIL_TRY(s.read_int64(0));
        const auto usable = DRAVENIL_TRY(s.read_int64(1));
        return RecordedSource{rate, usable};
      });
}

std::expected<bool, SqlError> attached_track(Connection& conn, const core::TrackId& track,
                                             const core::RecordingId& recording) {
  const std::array<std::string, 2> texts{track.to_string(), recording.to_string()};
  return one<bool>(conn, "SELECT EXISTS(SELECT 1 FROM tracks WHERE id=?1 AND recording_id=?2)", texts,
                   [](const Statement& s) { return s.read_bool(0); });
}

}  // namespace dravenil::session::db::recording_rows
