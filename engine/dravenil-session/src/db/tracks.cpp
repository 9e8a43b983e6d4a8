#include "dravenil-session/db/tracks.h"

#include "dravenil-session/db/connection.h"
#include "dravenil-session/db/errors.h"
#include "dravenil-session/db/statement.h"

namespace dravenil::session::db::tracks {

core::Result<std::optional<core::TrackId>> track_of_request(Connection& conn,
                                                            const core::RequestId& request_id) {
  auto query = Statement::prepare(conn, "SELECT track_id FROM import_requests WHERE request_id = ?1");
  if (!query) return std::unexpected(corrupt(query.error().message));
  query->bind(1, request_id.to_string());
  auto row = query->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  if (!*row) return std::nullopt;
  const auto text = query->text(0);
  auto track = text ? core::TrackId::parse(*text)
                    : std::expected<core::TrackId, std::string>(std::unexpected(std::string()));
  if (!track) return std::unexpected(corrupt("import_requests.track_id is not a UUID"));
  return *track;
}

}  // namespace dravenil::session::db::tracks
