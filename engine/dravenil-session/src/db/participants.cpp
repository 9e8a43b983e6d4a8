#include "db/participants.h"

#include <string>

#include "db/columns.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::participants {

namespace {

core::EngineError unreadable(const SqlError& error) {
  return corrupt("participants does not read back: " + error.message);
}

}  // namespace

core::Result<std::vector<ParticipantRow>> load_participants(Connection& conn) {
  auto query = Statement::prepare(conn, "SELECT id, name, colour, retired FROM participants ORDER BY rowid");
  if (!query) return std::unexpected(unreadable(query.error()));
  std::vector<ParticipantRow> rows;
  for (;;) {
    auto row = query->step();
    if (!row) return std::unexpected(unreadable(row.error()));
    if (!*row) break;
    auto id = query->read_text(0);
    if (!id) return std::unexpected(unreadable(id.error()));
    auto name = query->read_text(1);
    if (!name) return std::unexpected(unreadable(name.error()));
    auto colour = query->read_text(2);
    if (!colour) return std::unexpected(unreadable(colour.error()));
    auto retired = query->read_bool(3);
    if (!retired) return std::unexpected(unreadable(retired.error()));
    const auto parsed = DRAVENIL_TRY(columns::uuid(*id, "participants.id"));
    rows.push_back(ParticipantRow{std::move(*name), std::move(*colour), core::ParticipantId(parsed), *retired});
  }
  return rows;
}

std::expected<void, SqlError> upsert_participant(Connection& conn, const ParticipantRow& row) {
  auto upsert =
      DRAVENIL_TRY(Statement::prepare(conn,
                                      "INSERT INTO participants (id, name, colour, retired) VALUES (?1, ?2, ?3, ?4) "
                                      "ON CONFLICT(id) DO UPDATE SET name = ?2, colour = ?3, retired = ?4"));
  upsert.bind(1, row.id.to_string()).bind(2, row.name).bind(3, row.colour).bind(4, row.retired);
  return upsert.run();
}

std::expected<void, SqlError> set_track_participant(Connection& conn, const core::TrackId& track,
                                                    const std::optional<core::ParticipantId>& participant) {
  auto update = DRAVENIL_TRY(Statement::prepare(conn, "UPDATE tracks SET participant = ?1 WHERE id = ?2"));
  if (participant) {
    update.bind(1, participant->to_string());
  } else {
    update.bind_null(1);
  }
  update.bind(2, track.to_string());
  return update.run();
}

}  // namespace dravenil::session::db::participants
