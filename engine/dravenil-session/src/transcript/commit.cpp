#include "transcript/commit.h"

#include <cstdint>
#include <utility>

#include "db/database.h"
#include "db/edit_append.h"
#include "db/errors.h"
#include "db/requests.h"
#include "db/settings.h"
#include "db/statement.h"
#include "db/stored_values.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/try.h"
#include "session/open.h"
#include "transcript/restore.h"
#include "transcript/stored_results.h"

namespace dravenil::session::transcript::commit {

namespace {

using Written = std::expected<void, db::SqlError>;

// What a failed job check reports: the job's own error is not the command's to
// give, and the commit found nothing it could write against.
db::SqlError no_rows() { return db::SqlError{0, "Query returned no rows"}; }

std::optional<std::int64_t> stored_frames(const std::optional<core::Frames>& frames) {
  if (!frames) return std::nullopt;
  return db::stored_frames(*frames);
}

Written write_settings(db::Transaction& tx, const db::StoredSettings& settings) {
  auto update = DRAVENIL_TRY(db::Statement::prepare(
      tx.conn(),
      "UPDATE session SET natural_gap = ?1, long_pause = ?2, collapse_pauses = ?3, discourse_fillers = ?4, "
      "default_engine = ?5, default_locale = ?6, detect_speakers = ?7 WHERE singleton = 1"));
  update.bind(1, stored_frames(settings.natural_gap))
      .bind(2, stored_frames(settings.long_pause))
      .bind(3, settings.collapse_pauses)
      .bind(4, settings.discourse_fillers)
      .bind(5, core::to_name(settings.default_engine))
      .bind(6, settings.default_locale);
  if (settings.detect_speakers) {
    update.bind(7, *settings.detect_speakers);
  } else {
    update.bind_null(7);
  }
  return update.run();
}

}  // namespace

core::Result<void> commit(Open& open, std::optional<core::History> next, const std::optional<core::Append>& append,
                          const Writes& writes, const JobCheck& check) {
  const auto fail = [&](const db::SqlError& error) { return std::unexpected(db::failure(open.db.path(), error)); };
  // Dropping the transaction without its commit rolls everything back.
  auto tx = DRAVENIL_TRY(open.db.transaction());
  if (append) {
    if (auto written = db::edits::write_append(tx, *append); !written) return fail(written.error());
  }
  if (writes) {
    if (auto written = writes(tx); !written) return fail(written.error());
  }
  if (check && !check()) return fail(no_rows());
  if (auto committed = tx.commit(); !committed) return fail(committed.error());
  if (next) open.history = std::move(*next);
  return {};
}

core::Result<void> restore(Open& open, const core::Append& append, const restore::Restored& result) {
  return commit(open, std::nullopt, append, [&](db::Transaction& tx) -> Written {
    return db::requests::insert_request(tx, result.batch_id, core::to_name(RequestKind::restore), result);
  });
}

core::Result<void> overlay(Open& open, core::History next, const core::Append& append) {
  return commit(open, std::move(next), append);
}

core::Result<void> settings(Open& open, const db::StoredSettings& settings, const core::RequestId& request) {
  return commit(open, std::nullopt, std::nullopt, [&](db::Transaction& tx) -> Written {
    DRAVENIL_TRY(write_settings(tx, settings));
    return db::requests::insert_request(tx, request, core::to_name(RequestKind::settings), Applied{});
  });
}

}  // namespace dravenil::session::transcript::commit
