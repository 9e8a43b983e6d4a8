#include "db/session_row.h"

#include "dravenil-core/session_snapshot.h"

#include "db/columns.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "stored_values.h"

namespace dravenil::session::db {

core::Result<SessionRow> SessionRow::read(Connection& conn) {
  auto query = Statement::prepare(conn, "SELECT id, title, session_rate, cursor FROM session WHERE singleton = 1");
  if (!query) return std::unexpected(corrupt(query.error().message));
  auto row = query->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  if (!*row) return std::unexpected(corrupt("the session row is missing"));

  auto id_text = query->read_text(0);
  if (!id_text) return std::unexpected(corrupt(id_text.error().message));
  auto title = query->read_text(1);
  if (!title) return std::unexpected(corrupt(title.error().message));
  auto stored_rate = query->read_optional_int64(2);
  if (!stored_rate) return std::unexpected(corrupt(stored_rate.error().message));
  auto stored_cursor = query->read_int64(3);
  if (!stored_cursor) return std::unexpected(corrupt(stored_cursor.error().message));

  const auto id = DRAVENIL_TRY(columns::uuid(*id_text, "session.id"));
  std::optional<core::SampleRate> rate;
  if (*stored_rate) rate = DRAVENIL_TRY(columns::rate(**stored_rate, "session.session_rate"));
  const auto cursor = DRAVENIL_TRY(columns::frames(*stored_cursor, "session.cursor"));
  return SessionRow{id, std::move(*title), rate, cursor.value};
}

namespace session_row {

std::expected<void, SqlError> insert(Connection& conn, const core::Uuid& session_id, std::string_view title) {
  auto insert = DRAVENIL_TRY(Statement::prepare(
      conn, "INSERT INTO session (singleton, id, title, session_rate, cursor) VALUES (1, ?1, ?2, NULL, 0)"));
  insert.bind(1, session_id.to_string()).bind(2, title);
  return insert.run();
}

std::expected<void, SqlError> set_rate_if_unset(Connection& conn, core::SampleRate rate) {
  auto update =
      DRAVENIL_TRY(Statement::prepare(conn,
                                      "UPDATE session SET session_rate = ?1, natural_gap = ?2, long_pause = ?3 "
                                      "WHERE singleton = 1 AND session_rate IS NULL"));
  update.bind(1, rate.value)
      .bind(2, stored_frames(core::SessionSettings::default_natural_gap(rate)))
      .bind(3, stored_frames(core::SessionSettings::default_long_pause(rate)));
  return update.run();
}

}  // namespace session_row
}  // namespace dravenil::session::db
