#include "db/transcription_operations.h"

#include <sqlite3.h>

#include "db/connection.h"
#include "db/statement.h"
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

}  // namespace dravenil::session::db::transcription_operations
