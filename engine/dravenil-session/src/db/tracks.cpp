#include "db/tracks.h"

#include "db/columns.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"

namespace dravenil::session::db::tracks {

std::expected<void, SqlError> delete_track(Connection& conn, const core::TrackId& track) {
  auto remove = Statement::prepare(conn, "DELETE FROM tracks WHERE id = ?1");
  if (!remove) return std::unexpected(remove.error());
  remove->bind(1, track.to_string());
  if (auto done = remove->run(); !done) return done;
  auto reset = Statement::prepare(conn,
                                  "UPDATE session SET session_rate = NULL, natural_gap = NULL, long_pause = NULL "
                                  "WHERE NOT EXISTS (SELECT 1 FROM tracks)");
  if (!reset) return std::unexpected(reset.error());
  return reset->run();
}

std::expected<void, SqlError> record_request(Connection& conn, const core::RequestId& request,
                                             const core::TrackId& track) {
  auto insert = Statement::prepare(
      conn, "INSERT INTO import_requests (request_id, track_id) VALUES (?1, ?2) ON CONFLICT(request_id) DO NOTHING");
  if (!insert) return std::unexpected(insert.error());
  insert->bind(1, request.to_string()).bind(2, track.to_string());
  return insert->run();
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
  auto track = columns::uuid(*text, "import_requests.track_id");
  if (!track) return std::unexpected(std::move(track.error()));
  return core::TrackId(*track);
}

std::expected<std::optional<std::string>, SqlError> existing_track(Connection& conn, const core::ContentHash& hash) {
  auto query = Statement::prepare(conn, "SELECT id FROM tracks WHERE content_hash=?1 ORDER BY track_order LIMIT 1");
  if (!query) return std::unexpected(query.error());
  query->bind(1, hash.to_string());
  auto row = query->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::nullopt;
  auto text = query->read_text(0);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

}  // namespace dravenil::session::db::tracks
