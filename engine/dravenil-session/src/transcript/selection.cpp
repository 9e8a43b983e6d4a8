#include "transcript/selection.h"

#include <utility>
#include <variant>

#include "dravenil-core/try.h"
#include "dravenil-session/transcript/batch_result.h"
#include "dravenil-session/transcript/cut_batch.h"
#include "session/open.h"
#include "transcript/requests.h"

namespace dravenil::session::transcript::selection {

core::Result<refs::Resolved> resolve_all(const Open& open, const cut_batch::CutTokensCommand& command) {
  return refs::resolve_all(open.transcripts.refs, *open.transcripts.published, command.expected_revision, command.refs);
}

core::Result<std::optional<batch_result::BatchResult>> stored(Open& open, const core::RequestId& id, RequestKind kind) {
  auto earlier = DRAVENIL_TRY(requests::earlier(open.db.conn(), open.history, id, kind));
  if (auto* row = std::get_if<requests::Stored>(&earlier)) {
    return DRAVENIL_TRY(row->row.decode<batch_result::BatchResult>(id));
  }
  if (std::holds_alternative<requests::Batch>(earlier)) return std::unexpected(core::EngineError::RequestIdReused{id});
  return std::nullopt;
}

}  // namespace dravenil::session::transcript::selection
