#include "session/rename.h"

#include <optional>
#include <string>
#include <utility>

#include "db/database.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/project_title.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/closed_package.h"
#include "session/core.h"
#include "session/open.h"

namespace dravenil::session {

namespace rename {

core::Result<void> write_title(db::Database& database, std::string_view title) {
  auto tx = DRAVENIL_TRY(database.transaction());
  const auto fail = [&](const db::SqlError& error) { return std::unexpected(db::failure(database.path(), error)); };
  auto update = db::Statement::prepare(tx.conn(), "UPDATE session SET title = ?1 WHERE singleton = 1");
  if (!update) return fail(update.error());
  update->bind(1, title);
  if (auto ran = update->run(); !ran) return fail(ran.error());
  if (auto committed = tx.commit(); !committed) return fail(committed.error());
  return {};
}

}  // namespace rename

namespace {

core::Result<std::string> normalised_title(std::string_view typed) {
  auto title = core::title::project_title(typed);
  if (!title) return std::unexpected(core::EngineError::InvalidSetting{core::SettingName::project_title});
  return std::move(*title);
}

}  // namespace

core::Result<core::SessionSnapshot> Session::rename(std::string_view title) {
  std::string normalised = DRAVENIL_TRY(normalised_title(title));
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  DRAVENIL_TRY(rename::write_title(locked->db, normalised));
  locked->title = std::move(normalised);
  // Only the title changed: nothing is re-projected from the history and
  // playback is left alone.
  core_->publish(locked.open());
  return core_->snapshot_now();
}

core::Result<std::string> Session::rename_closed(const std::filesystem::path& package, const BundleFacts& facts,
                                                 std::string_view title) {
  if (!facts.volume_is_local) return std::unexpected(core::EngineError::SessionOnNetworkVolume{package.string()});
  std::string normalised = DRAVENIL_TRY(normalised_title(title));
  DRAVENIL_TRY(
      closed_package::change(package, closed_package::Closing::wait, [&](db::Database& database) -> core::Result<void> {
        auto written = rename::write_title(database, normalised);
        // The checkpoint runs even after a failed write.
        auto checkpointed = database.checkpoint();
        if (!written) return written;
        if (!checkpointed) return std::unexpected(std::move(checkpointed.error()));
        return {};
      }));
  return normalised;
}

}  // namespace dravenil::session
