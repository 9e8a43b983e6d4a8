#include "session/create.h"

#include <string>
#include <system_error>
#include <utility>

#include "bundle/files.h"
#include "db/database.h"
#include "db/export_settings.h"
#include "db/migrate.h"
#include "db/settings.h"
#include "dravenil-core/project_title.h"
#include "dravenil-core/try.h"
#include "dravenil-core/uuid.h"
#include "dravenil-session/session/session.h"
#include "dravenil-studio/cache_key.h"
#include "processing/commands.h"
#include "session/bundle.h"
#include "session/core.h"
#include "session/open.h"
#include "session/registry.h"
#include "session/session_lock.h"

namespace dravenil::session {

namespace create {

core::Result<std::shared_ptr<Core>> populate(const std::filesystem::path& package, std::string_view title,
                                             bool ubiquitous) {
  const Bundle bundle = Bundle::at(package);
  auto lock = DRAVENIL_TRY(SessionLock::acquire(bundle.lock_file()));
  const core::Uuid session_id = core::Uuid::random();
  auto db = DRAVENIL_TRY(db::Database::create_with(bundle.database(), session_id, title, db::migrate::steps()));
  DRAVENIL_TRY(bundle::sync_dir(package));

  // The defaults a new database holds, as an open would read them.
  auto settings = DRAVENIL_TRY(db::settings::load_settings(db.conn()));
  auto export_settings = DRAVENIL_TRY(db::export_settings::load_export_settings(db.conn()));
  auto companion_settings = DRAVENIL_TRY(db::export_settings::load_companion_settings(db.conn()));
  Open open{.settings = std::move(settings),
            .db = std::move(db),
            .lock = std::move(lock),
            .title = std::string(title),
            .export_settings = std::move(export_settings),
            .companion_settings = std::move(companion_settings)};
  return Core::make(package, true, ubiquitous, session_id, std::move(open));
}

}  // namespace create

core::Result<std::shared_ptr<Session>> Session::create(const std::filesystem::path& package, std::string_view title,
                                                       const BundleFacts& facts) {
  if (!facts.volume_is_local) return std::unexpected(core::EngineError::SessionOnNetworkVolume{package.string()});
  const auto normalised = core::title::project_title(title);
  if (!normalised) return std::unexpected(core::EngineError::InvalidSetting{core::SettingName::project_title});

  // Held to the end, like an open: no open of any package runs meanwhile.
  auto opening = registry::opening();
  const Bundle bundle = Bundle::at(package);
  DRAVENIL_TRY(bundle.create());
  auto core = create::populate(package, *normalised, facts.ubiquitous);
  if (!core) {
    std::error_code ignored;
    std::filesystem::remove_all(package, ignored);
    return std::unexpected(std::move(core.error()));
  }
  auto session = Session::make(std::move(*core));
  Core& shared = session->core();
  registry::insert(shared.canonical(), session, shared.release());
  // A failure from here drops the session, which closes it; the package stays.
  DRAVENIL_TRY(processing::start_badge(shared));
  return session;
}

core::Result<std::shared_ptr<Session>> Session::create_with_studio(const std::filesystem::path& package,
                                                                   std::string_view title, const BundleFacts& facts,
                                                                   std::string_view studio_engine_identity,
                                                                   std::uint64_t available_capacity) {
  if (!dravenil::studio::valid_engine_identity(studio_engine_identity)) {
    return std::unexpected(core::EngineError::EngineUnavailable{core::Engine::apple,
                                                                core::EngineUnavailableCode::unsupported_on_this_mac});
  }
  auto session = DRAVENIL_TRY(create(package, title, facts));
  auto locked = DRAVENIL_TRY(session->core().lock());
  locked->studio_store.engine_identity = std::string(studio_engine_identity);
  locked->studio_store.available_capacity = available_capacity;
  return session;
}

}  // namespace dravenil::session
