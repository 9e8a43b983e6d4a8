#include "db/wordless.h"

#include <utility>

#include "db/statement.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::wordless {

std::expected<std::optional<StoredRow>, SqlError> load_wordless(Connection& conn) {
  auto query = DRAVENIL_TRY(Statement::prepare(conn, "SELECT key, intervals FROM wordless_set WHERE singleton = 1"));
  if (!DRAVENIL_TRY(query.step())) return std::optional<StoredRow>();
  auto key = DRAVENIL_TRY(query.read_text(0));
  auto intervals = DRAVENIL_TRY(query.read_text(1));
  return std::optional<StoredRow>(StoredRow{std::move(key), std::move(intervals)});
}

}  // namespace dravenil::session::db::wordless
