#include "db/requests.h"

#include <fmt/format.h>

#include "db/connection.h"
#include "db/database.h"
#include "db/errors.h"
#include "db/statement.h"
#include "db/tracks.h"
#include "db/utf8.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::requests {

core::EngineError RequestRow::decode_failure(const core::RequestId& id, const core::json::Error& error) {
  return corrupt(fmt::format("requests.result of {} does not decode ({} at line {} column {})", id,
                             core::json::category_name(error.category), error.line, error.column));
}

core::Result<std::optional<RequestRow>> find_request(Connection& conn, const core::RequestId& id) {
  // The database's own message is dropped: the detail names the request instead.
  const auto unreadable = [&] {
    return std::unexpected(corrupt(fmt::format("requests row {} does not read back", id)));
  };
  auto query = Statement::prepare(conn, "SELECT kind, result FROM requests WHERE request_id = ?1");
  if (!query) return unreadable();
  query->bind(1, id.to_string());
  auto row = query->step();
  if (!row) return unreadable();
  if (!*row) return std::nullopt;
  auto kind = query->text(0);
  auto result = query->text(1);
  if (!kind || !result || !is_utf8(*result)) return unreadable();
  return RequestRow{std::move(*kind), std::move(*result)};
}

core::Result<RequestUse> request_use(Connection& conn, const core::RequestId& id) {
  auto stored = DRAVENIL_TRY(find_request(conn, id));
  if (stored) return Stored{std::move(*stored)};

  auto edits = Statement::prepare(conn, "SELECT 1 FROM edits WHERE request_id = ?1");
  if (!edits) return std::unexpected(corrupt(edits.error().message));
  edits->bind(1, id.to_string());
  auto row = edits->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  // A command's rows each carry an id derived from the command's own, which
  // they hold as their batch id: that is where a command's id is found.
  if (*row || DRAVENIL_TRY(held_by_batch(conn, id))) return UsedByEdit{};

  if (DRAVENIL_TRY(tracks::track_of_request(conn, id)).has_value()) return UsedByImport{};
  return NotUsed{};
}

core::Result<bool> held_by_batch(Connection& conn, const core::RequestId& id) {
  auto edits = Statement::prepare(conn, "SELECT 1 FROM edits WHERE batch_id = ?1 LIMIT 1");
  if (!edits) return std::unexpected(corrupt(edits.error().message));
  edits->bind(1, id.to_string());
  auto row = edits->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  return *row;
}

std::expected<void, SqlError> insert_request_json(Transaction& tx, const core::RequestId& id, std::string_view kind,
                                                  std::string_view json) {
  auto insert = DRAVENIL_TRY(
      Statement::prepare(tx.conn(), "INSERT INTO requests (request_id, kind, result) VALUES (?1, ?2, ?3)"));
  insert.bind(1, id.to_string()).bind(2, kind).bind(3, json);
  return insert.run();
}

}  // namespace dravenil::session::db::requests
