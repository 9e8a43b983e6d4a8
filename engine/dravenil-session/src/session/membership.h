#pragma once

// Writing a project's workspace token under a request id, in one transaction:
// the token ("UPDATE session SET workspace_token = ?1 WHERE singleton = 1",
// NULL for none), then the "workspace" request row holding {}, "COMMIT". An id
// already stored as a workspace request is answered without writing; an id of
// any other request or of an edit is RequestIdReused.

#include <optional>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::db {
class Database;
}

namespace dravenil::session::membership {

// The transaction alone, for a caller that has checked the request id.
core::Result<void> commit(db::Database& database, const core::RequestId& request,
                          const std::optional<core::WorkspaceToken>& token);

// The request check on the database's own tables, then the transaction.
core::Result<void> write(db::Database& database, const core::RequestId& request,
                         const std::optional<core::WorkspaceToken>& token);

}  // namespace dravenil::session::membership
