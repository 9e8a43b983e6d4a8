#include "db/wordless.h"

#include <utility>

#include "db/statement.h"

namespace dravenil::session::db::wordless {

std::expected<std::optional<StoredRow>, SqlError> load_wordless(Connection& conn) {
  auto query = Statement::prepare(conn, "SELECT key, intervals FROM wordless_set WHERE singleton = 1");
  if (!query) return std::unexpected(std::move(query.error()));
  auto row = query->step();
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::optional<StoredRow>();
  auto key = query->read_text(0);
  if (!key) return std::unexpected(std::move(key.error()));
  auto intervals = query->read_text(1);
  if (!intervals) return std::unexpected(std::move(intervals.error()));
  return std::optional<StoredRow>(StoredRow{std::move(*key), std::move(*intervals)});
}

}  // namespace dravenil::session::db::wordless
