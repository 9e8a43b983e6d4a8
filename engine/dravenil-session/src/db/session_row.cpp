#include "dravenil-session/db/session_row.h"

#include "dravenil-session/db/connection.h"
#include "dravenil-session/db/statement.h"

namespace dravenil::session::db::session_row {

std::expected<void, SqlError> insert(Connection& conn, const core::Uuid& session_id,
                                     std::string_view title) {
  auto insert = Statement::prepare(
      conn,
      "INSERT INTO session (singleton, id, title, session_rate, cursor) VALUES (1, ?1, ?2, NULL, 0)");
  if (!insert) return std::unexpected(insert.error());
  insert->bind(1, session_id.to_string()).bind(2, title);
  return insert->run();
}

}  // namespace dravenil::session::db::session_row
