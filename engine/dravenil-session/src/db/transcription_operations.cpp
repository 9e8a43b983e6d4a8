#include "db/transcription_operations.h"

#include <sqlite3.h>

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "db/columns.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/json.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::transcription_operations {

std::string encode(const core::GroupIntent& intent) { return core::json::to_text(intent); }
std::string encode(const core::GroupState& state) { return core::json::to_text(state); }

std::expected<void, SqlError> claim(Connection& conn, const core::Uuid& operation, const core::TrackId& track) {
  auto insert =
      DRAVENIL_TRY(Statement::prepare(conn,
                                      "INSERT INTO transcription_add_members (track_id, operation_id, settled) "
                                      "SELECT ?1, id, 0 FROM transcription_operations "
                                      "WHERE id = ?2 AND add_files = 1 AND json_type(state, '$.Committed') IS NULL"));
  insert.bind(1, track.to_string()).bind(2, operation.to_string());
  DRAVENIL_TRY(insert.run());
  if (::sqlite3_changes(conn.raw()) != 1) return std::unexpected(SqlError{SQLITE_NOTFOUND, "no rows"});
  return {};
}

std::expected<void, SqlError> settle(Connection& conn, const core::TrackId& track) {
  auto update = DRAVENIL_TRY(
      Statement::prepare(conn, "UPDATE transcription_add_members SET settled = 1 WHERE track_id = ?1 AND settled = 0"));
  update.bind(1, track.to_string());
  return update.run();
}

namespace {

core::EngineError unreadable(std::string_view what, const SqlError& error) {
  return corrupt(fmt::format("{}: {}", what, error.message));
}

// The one row of a query that always answers one: SELECT EXISTS (...).
core::Result<bool> flag(Statement& query, int column, std::string_view what) {
  auto row = query.step();
  if (!row) return std::unexpected(unreadable(what, row.error()));
  if (!*row) return std::unexpected(unreadable(what, SqlError{SQLITE_NOTFOUND, "no rows"}));
  auto value = query.read_int64(column);
  if (!value) return std::unexpected(unreadable(what, value.error()));
  return *value != 0;
}

}  // namespace

core::Result<AddStatus> add_status(Connection& conn, const core::Uuid& operation) {
  constexpr std::string_view what = "transcription add members";
  auto query = Statement::prepare(
      conn,
      "SELECT EXISTS (SELECT 1 FROM transcription_add_members WHERE operation_id = ?1 AND settled = 0), "
      "EXISTS (SELECT 1 FROM transcription_add_members WHERE operation_id = ?1 AND settled = 1)");
  if (!query) return std::unexpected(unreadable(what, query.error()));
  query->bind(1, operation.to_string());
  const bool unsettled = DRAVENIL_TRY(flag(*query, 0, what));
  auto settled = query->read_int64(1);
  if (!settled) return std::unexpected(unreadable(what, settled.error()));
  return AddStatus{unsettled, *settled != 0};
}

core::Result<std::optional<core::Uuid>> outstanding_add(Connection& conn) {
  constexpr std::string_view what = "transcription operations";
  auto query = Statement::prepare(conn,
                                  "SELECT id FROM transcription_operations "
                                  "WHERE add_files = 1 AND json_type(state, '$.Committed') IS NULL "
                                  "AND id IN (SELECT operation_id FROM transcription_add_members) "
                                  "ORDER BY rowid DESC LIMIT 1");
  if (!query) return std::unexpected(unreadable(what, query.error()));
  auto row = query->step();
  if (!row) return std::unexpected(unreadable(what, row.error()));
  if (!*row) return std::optional<core::Uuid>();
  auto text = query->read_text(0);
  if (!text) return std::unexpected(unreadable(what, text.error()));
  return std::optional<core::Uuid>(DRAVENIL_TRY(columns::uuid(*text, "transcription_operations.id")));
}

core::Result<bool> owns_transcription(Connection& conn) {
  constexpr std::string_view what = "transcription operations";
  auto query = Statement::prepare(conn, "SELECT EXISTS (SELECT 1 FROM transcription_operations)");
  if (!query) return std::unexpected(unreadable(what, query.error()));
  return flag(*query, 0, what);
}

core::Result<std::optional<OrderedOperation>> read_ordered(Connection& conn, const core::Uuid& operation) {
  constexpr std::string_view what = "transcription operation";
  auto query = Statement::prepare(conn, "SELECT rowid, intent, state FROM transcription_operations WHERE id = ?1");
  if (!query) return std::unexpected(unreadable(what, query.error()));
  query->bind(1, operation.to_string());
  auto row = query->step();
  if (!row) return std::unexpected(unreadable(what, row.error()));
  if (!*row) return std::optional<OrderedOperation>();
  auto order = query->read_int64(0);
  if (!order) return std::unexpected(unreadable(what, order.error()));
  auto intent_text = query->read_text(1);
  if (!intent_text) return std::unexpected(unreadable(what, intent_text.error()));
  auto state_text = query->read_text(2);
  if (!state_text) return std::unexpected(unreadable(what, state_text.error()));
  auto intent = core::json::from_text<core::GroupIntent>(*intent_text);
  if (!intent) return std::unexpected(corrupt("invalid transcription operation intent"));
  auto state = core::json::from_text<core::GroupState>(*state_text);
  if (!state) return std::unexpected(corrupt("invalid transcription operation state"));
  return std::optional<OrderedOperation>(OrderedOperation{*order, std::move(*intent), std::move(*state)});
}

std::expected<void, SqlError> insert(Connection& conn, const core::Uuid& operation, const core::GroupIntent& intent,
                                     const core::GroupState& state) {
  auto statement =
      DRAVENIL_TRY(Statement::prepare(conn,
                                      "INSERT INTO transcription_operations (id, intent, state, add_files) "
                                      "VALUES (?1, ?2, ?3, ?4)"));
  const bool add_files = intent.choice.kind == core::OperationKind::add_files;
  statement.bind(1, operation.to_string())
      .bind(2, encode(intent))
      .bind(3, encode(state))
      .bind(4, static_cast<std::int64_t>(add_files ? 1 : 0));
  return statement.run();
}

std::expected<void, SqlError> update(Connection& conn, const core::Uuid& operation, const core::GroupState& state) {
  auto statement =
      DRAVENIL_TRY(Statement::prepare(conn, "UPDATE transcription_operations SET state = ?2 WHERE id = ?1"));
  statement.bind(1, operation.to_string()).bind(2, core::json::to_text(state));
  return statement.run();
}

std::expected<void, SqlError> commit(Connection& conn, const core::Uuid& operation,
                                     std::vector<std::pair<core::TrackId, core::TranscriptId>> transcripts) {
  const core::GroupState committed{core::GroupState::Committed{std::move(transcripts)}};
  DRAVENIL_TRY(update(conn, operation, committed));
  // The swept operations get the very text written above: statements compare
  // stored states as whole texts.
  auto sweep = DRAVENIL_TRY(Statement::prepare(conn,
                                               "UPDATE transcription_operations SET state = ?1 "
                                               "WHERE add_files = 1 AND state != ?1 AND id IN ("
                                               "SELECT operation_id FROM transcription_add_members WHERE settled = 1"
                                               ") AND id NOT IN ("
                                               "SELECT operation_id FROM transcription_add_members WHERE settled = 0"
                                               ") AND json_type(state, '$.Committed') IS NULL"));
  sweep.bind(1, core::json::to_text(committed));
  return sweep.run();
}

}  // namespace dravenil::session::db::transcription_operations
