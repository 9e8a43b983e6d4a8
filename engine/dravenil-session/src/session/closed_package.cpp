#include "session/closed_package.h"

#include <utility>
#include <variant>

#include "bundle/files.h"
#include "db/database.h"
#include "dravenil-core/try.h"
#include "session/bundle.h"
#include "session/registry.h"
#include "session/session_lock.h"

namespace dravenil::session::closed_package {

namespace {

// The opening lock, once no instance of this process holds the package.
core::Result<std::unique_lock<std::mutex>> opening_without_instance(const std::filesystem::path& package,
                                                                    Closing closing) {
  if (closing == Closing::wait) {
    auto settled = DRAVENIL_TRY(registry::settle(package));
    if (settled.live) return std::unexpected(core::EngineError::SessionLocked{});
    return std::move(settled.opening);
  }
  auto opening = registry::opening();
  if (!std::holds_alternative<registry::Absent>(registry::find(registry::canonical(package)))) {
    return std::unexpected(core::EngineError::SessionLocked{});
  }
  return opening;
}

}  // namespace

core::Result<void> change(const std::filesystem::path& package, Closing closing, const Change& body) {
  auto opening = DRAVENIL_TRY(opening_without_instance(package, closing));
  const Bundle bundle = Bundle::at(package);
  DRAVENIL_TRY(bundle::require_present(bundle.database()));
  auto lock = DRAVENIL_TRY(SessionLock::acquire(bundle.lock_file()));
  auto reader = DRAVENIL_TRY(db::Database::read_only(bundle.database()));
  auto db = DRAVENIL_TRY(db::Database::into_writable(std::move(reader)));
  auto changed = body(db);
  auto closed = db::Database::close(std::move(db));
  lock.release();
  if (!changed) return changed;
  return closed;
}

}  // namespace dravenil::session::closed_package
