#include "db/workspace.h"

#include <cstdint>
#include <limits>
#include <string>

#include "db/columns.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::workspace {

core::Result<std::optional<core::WorkspaceToken>> load_workspace_token(Connection& conn) {
  auto query = Statement::prepare(conn, "SELECT workspace_token FROM session WHERE singleton = 1");
  if (!query) return std::unexpected(corrupt(query.error().message));
  auto row = query->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  if (!*row) return std::unexpected(corrupt("the session row is missing"));
  auto text = query->read_optional_text(0);
  if (!text) return std::unexpected(corrupt(text.error().message));
  if (!*text) return std::nullopt;
  return core::WorkspaceToken(DRAVENIL_TRY(columns::uuid(**text, "session.workspace_token")));
}

std::expected<void, SqlError> write_workspace_token(Connection& conn,
                                                    const std::optional<core::WorkspaceToken>& token) {
  auto update = DRAVENIL_TRY(Statement::prepare(conn, "UPDATE session SET workspace_token = ?1 WHERE singleton = 1"));
  if (token) {
    update.bind(1, token->to_string());
  } else {
    update.bind_null(1);
  }
  return update.run();
}

core::Result<std::vector<core::TakeTrack>> load_take_tracks(Connection& conn) {
  auto query = Statement::prepare(conn,
                                  "SELECT recording_ordinal, name FROM tracks WHERE recording_id = "
                                  "(SELECT id FROM recordings ORDER BY rowid DESC LIMIT 1) ORDER BY recording_ordinal");
  if (!query) return std::unexpected(corrupt(query.error().message));
  std::vector<core::TakeTrack> tracks;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(corrupt(row.error().message));
    if (!*row) break;
    auto ordinal = query->read_int64(0);
    if (!ordinal) return std::unexpected(corrupt(ordinal.error().message));
    auto name = query->read_text(1);
    if (!name) return std::unexpected(corrupt(name.error().message));
    if (*ordinal < 0 || *ordinal > std::numeric_limits<std::uint8_t>::max()) {
      return std::unexpected(corrupt("tracks.recording_ordinal is out of range"));
    }
    tracks.push_back(core::TakeTrack{static_cast<std::uint8_t>(*ordinal), std::move(*name)});
  }
  return tracks;
}

}  // namespace dravenil::session::db::workspace
