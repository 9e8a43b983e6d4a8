// Workspace membership: the token an open project holds, its change under a
// request id, and the change of a project that is not open.

#include <optional>

#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/closed_package.h"
#include "session/command.h"
#include "session/core.h"
#include "session/membership.h"
#include "session/open.h"
#include "transcript/request_kind.h"
#include "transcript/stored_results.h"

namespace dravenil::session {

core::Result<std::optional<core::WorkspaceToken>> Session::workspace() {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  return locked->workspace;
}

core::Result<void> Session::set_workspace(const core::RequestId& request_id,
                                          const std::optional<core::WorkspaceToken>& token) {
  // Membership shows in no snapshot: the frame's steps without fault absorbing
  // or publishing.
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  const ReplayStored<transcript::Applied> replay{transcript::RequestKind::workspace};
  if (DRAVENIL_TRY(replay(locked, request_id))) return {};
  // Every new request writes, even when the token is the one held.
  DRAVENIL_TRY(membership::commit(locked->db, request_id, token));
  locked->workspace = token;
  return {};
}

core::Result<void> Session::set_closed_workspace(const std::filesystem::path& package, const BundleFacts& facts,
                                                 const core::RequestId& request_id,
                                                 const std::optional<core::WorkspaceToken>& token) {
  if (!facts.volume_is_local) return std::unexpected(core::EngineError::SessionOnNetworkVolume{package.string()});
  return closed_package::change(package, closed_package::Closing::refuse,
                                [&](db::Database& database) { return membership::write(database, request_id, token); });
}

}  // namespace dravenil::session
