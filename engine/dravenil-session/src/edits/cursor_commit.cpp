#include "edits/cursor_commit.h"

#include <cstdint>
#include <expected>

#include "db/database.h"
#include "db/errors.h"
#include "db/participants.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "speakers/state.h"

namespace dravenil::session::edits::commit {

namespace {

std::expected<void, db::SqlError> write_cursor_rows(db::Transaction& tx, core::EditId cursor,
                                                    const speakers::state::StateWrites& writes) {
  auto update = DRAVENIL_TRY(db::Statement::prepare(tx.conn(), "UPDATE session SET cursor = ?1 WHERE singleton = 1"));
  update.bind(1, static_cast<std::int64_t>(cursor.value));
  DRAVENIL_TRY(update.run());
  for (const auto& row : writes.rows) DRAVENIL_TRY(db::participants::upsert_participant(tx.conn(), row));
  for (const auto& [track, participant] : writes.tracks) {
    DRAVENIL_TRY(db::participants::set_track_participant(tx.conn(), track, participant));
  }
  return {};
}

}  // namespace

core::Result<void> commit_cursor(db::Database& database, core::EditId cursor,
                                 const speakers::state::StateWrites& writes) {
  auto tx = DRAVENIL_TRY(database.transaction());
  if (auto written = write_cursor_rows(tx, cursor, writes); !written) {
    return std::unexpected(db::failure(database.path(), written.error()));
  }
  if (auto committed = tx.commit(); !committed) {
    return std::unexpected(db::failure(database.path(), committed.error()));
  }
  return {};
}

}  // namespace dravenil::session::edits::commit
