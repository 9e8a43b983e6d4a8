#pragma once

// How a cut batch's references stand against the transcript it runs on, and
// the answer stored for a batch's request id. Both only read the open state and
// run under the core lock, before a batch plans and again before it commits.

#include <optional>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "transcript/ref_ring.h"
#include "transcript/request_kind.h"

namespace dravenil::session {
struct Open;
}
namespace dravenil::session::transcript::batch_result {
struct BatchResult;
}
namespace dravenil::session::transcript::cut_batch {
struct CutTokensCommand;
}

namespace dravenil::session::transcript::selection {

// The command's references against the last published index and the
// reference ring: those to cut, those of them that may have changed since the
// command's revision, and those that changed and are gone, each once, in the
// order sent. InvalidRange for a revision above the index's; UnknownToken for
// a reference nothing touched since that the index does not hold.
core::Result<refs::Resolved> resolve_all(const Open& open, const cut_batch::CutTokensCommand& command);

// The result stored for `id` by a batch of `kind`, none for an unused id.
// RequestIdReused when another command used the id (a stored row of another
// kind, or a history batch recorded under it); SessionCorrupt when the stored
// result does not decode.
core::Result<std::optional<batch_result::BatchResult>> stored(Open& open, const core::RequestId& id, RequestKind kind);

}  // namespace dravenil::session::transcript::selection
