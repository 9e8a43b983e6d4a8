#include "db/edit_append.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "db/database.h"
#include "db/statement.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/json.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db::edits {

namespace {

// The stored seq is signed; a sequence number past its range is refused rather
// than written as a negative one.
std::expected<std::int64_t, SqlError> stored_seq(core::EditId id) {
  if (id.value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(SqlError{0, "edit " + id.to_string() + " is beyond the stored range"});
  }
  return static_cast<std::int64_t>(id.value);
}

}  // namespace

std::expected<void, SqlError> write_append(Transaction& tx, const core::Append& append) {
  if (append.rows.empty()) return {};
  const std::int64_t first = DRAVENIL_TRY(stored_seq(append.rows.front().seq));
  const std::int64_t last = DRAVENIL_TRY(stored_seq(append.rows.back().seq));

  if (!append.superseded.empty()) {
    Statement supersede =
        DRAVENIL_TRY(Statement::prepare(tx.conn(), "UPDATE edits SET superseded_by_seq = ?1 WHERE seq = ?2"));
    for (const auto& id : append.superseded) {
      const std::int64_t seq = DRAVENIL_TRY(stored_seq(id));
      supersede.reset();
      supersede.bind(1, first).bind(2, seq);
      DRAVENIL_TRY(supersede.run());
    }
  }

  Statement insert =
      DRAVENIL_TRY(Statement::prepare(tx.conn(),
                                      "INSERT INTO edits (seq, request_id, batch_id, cut_id, kind, "
                                      "payload, superseded_by_seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL)"));
  for (const auto& row : append.rows) {
    const std::int64_t seq = DRAVENIL_TRY(stored_seq(row.seq));
    std::optional<std::string> cut;
    if (row.cut_id) cut = row.cut_id->to_string();
    insert.reset();
    insert.bind(1, seq)
        .bind(2, row.request_id.to_string())
        .bind(3, row.batch_id.to_string())
        .bind(4, cut)
        .bind(5, std::string(core::to_name(row.kind())))
        .bind(6, core::json::to_text(row.payload));
    DRAVENIL_TRY(insert.run());
  }

  Statement cursor = DRAVENIL_TRY(Statement::prepare(tx.conn(), "UPDATE session SET cursor = ?1 WHERE singleton = 1"));
  cursor.bind(1, last);
  return cursor.run();
}

}  // namespace dravenil::session::db::edits
