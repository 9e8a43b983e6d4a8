#include "session/membership.h"

#include <variant>

#include "db/database.h"
#include "db/requests.h"
#include "db/workspace.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/try.h"
#include "session/command.h"
#include "transcript/request_kind.h"
#include "transcript/stored_results.h"

namespace dravenil::session::membership {

core::Result<void> commit(db::Database& database, const core::RequestId& request,
                          const std::optional<core::WorkspaceToken>& token) {
  return commit_with_result(
      database, request, transcript::RequestKind::workspace, transcript::Applied{},
      [&](db::Transaction& tx) { return db::workspace::write_workspace_token(tx.conn(), token); });
}

core::Result<void> write(db::Database& database, const core::RequestId& request,
                         const std::optional<core::WorkspaceToken>& token) {
  const auto use = DRAVENIL_TRY(db::requests::request_use(database.conn(), request));
  if (std::holds_alternative<db::requests::NotUsed>(use)) return commit(database, request, token);
  const auto* stored = std::get_if<db::requests::Stored>(&use);
  if (stored && stored->row.kind == core::to_name(transcript::RequestKind::workspace)) return {};
  return std::unexpected(core::EngineError::RequestIdReused{request});
}

}  // namespace dravenil::session::membership
