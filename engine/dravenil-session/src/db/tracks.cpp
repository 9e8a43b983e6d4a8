#include "db/tracks.h"

#include "db/columns.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::tracks {

std::expected<void, SqlError> delete_track(Connection& conn, const core::TrackId& track) {
  auto remove = DRAVENIL_TRY(Statement::prepare(conn, "DELETE FROM tracks WHERE id = ?1"));
  remove.bind(1, track.to_string());
  DRAVENIL_TRY(remove.run());
  auto reset =
      DRAVENIL_TRY(Statement::prepare(conn,
                                      "UPDATE session SET session_rate = NULL, natural_gap = NULL, long_pause = NULL "
                                      "WHERE NOT EXISTS (SELECT 1 FROM tracks)"));
  return reset.run();
}

std::expected<void, SqlError> record_request(Connection& conn, const core::RequestId& request,
                                             const core::TrackId& track) {
  auto insert = DRAVENIL_TRY(Statement::prepare(
      conn, "INSERT INTO import_requests (request_id, track_id) VALUES (?1, ?2) ON CONFLICT(request_id) DO NOTHING"));
  insert.bind(1, request.to_string()).bind(2, track.to_string());
  return insert.run();
}

core::Result<std::optional<core::TrackId>> track_of_request(Connection& conn, const core::RequestId& request_id) {
  auto query = Statement::prepare(conn, "SELECT track_id FROM import_requests WHERE request_id = ?1");
  if (!query) return std::unexpected(corrupt(query.error().message));
  query->bind(1, request_id.to_string());
  auto row = query->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  if (!*row) return std::nullopt;
  auto text = query->read_text(0);
  if (!text) return std::unexpected(corrupt(text.error().message));
  return core::TrackId(DRAVENIL_TRY(columns::uuid(*text, "import_requests.track_id")));
}

std::expected<std::optional<std::string>, SqlError> existing_track(Connection& conn, const core::ContentHash& hash) {
  auto query = DRAVENIL_TRY(
      Statement::prepare(conn, "SELECT id FROM tracks WHERE content_hash=?1 ORDER BY track_order LIMIT 1"));
  query.bind(1, hash.to_string());
  if (!DRAVENIL_TRY(query.step())) return std::nullopt;
  return std::optional<std::string>(DRAVENIL_TRY(query.read_text(0)));
}

}  // namespace dravenil::session::db::tracks
