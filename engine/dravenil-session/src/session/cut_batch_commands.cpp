// The cut batch commands as methods of the open project's handle.

#include "dravenil-session/session/session.h"
#include "dravenil-session/transcript/cut_batch.h"
#include "session/core.h"

namespace dravenil::session {

core::Result<transcript::cut_batch::BatchOutcome> Session::cut_tokens(
    const transcript::cut_batch::CutTokensCommand& command) {
  return core_->cut_batch(transcript::RequestKind::cut_tokens, command, std::nullopt);
}

core::Result<transcript::cut_batch::BatchOutcome> Session::clean_up(
    const transcript::cut_batch::CutTokensCommand& command, std::uint64_t epoch,
    const std::vector<core::ViewRef>& reviewed) {
  return core_->cut_batch(transcript::RequestKind::clean_up, command,
                          transcript::cut_batch::CleanUpCheck{epoch, reviewed});
}

}  // namespace dravenil::session
