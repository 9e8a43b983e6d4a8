#include "dravenil-session/bundle/project.h"

#include <cstdint>
#include <utility>

#include "db/database.h"
#include "db/migrate.h"
#include "db/workspace.h"
#include "session/bundle.h"

namespace dravenil::session::project {

namespace {

// The schema versions whose session row and track columns these reads know.
constexpr std::uint32_t kOldestReadable = 9;
constexpr std::uint32_t kNewestReadable = 13;

// `read` over a read-only snapshot of the package's database; nothing when
// the database does not open, its schema is outside the readable versions or
// the read fails. The connection's own close failure is of no interest.
template <class T>
std::optional<T> peek(const std::filesystem::path& package, core::Result<T> (*read)(db::Connection&)) {
  auto database = db::Database::snapshot(Bundle::at(package).database());
  if (!database) return std::nullopt;
  std::optional<T> value;
  auto version = db::migrate::user_version(database->conn());
  if (version && *version >= kOldestReadable && *version <= kNewestReadable) {
    if (auto got = read(database->conn())) value = std::move(*got);
  }
  (void)db::Database::close(std::move(*database));
  return value;
}

}  // namespace

std::optional<std::vector<core::TakeTrack>> take_tracks(const std::filesystem::path& package) {
  return peek(package, db::workspace::load_take_tracks);
}

std::optional<std::optional<core::WorkspaceToken>> workspace_token(const std::filesystem::path& package) {
  return peek(package, db::workspace::load_workspace_token);
}

}  // namespace dravenil::session::project
