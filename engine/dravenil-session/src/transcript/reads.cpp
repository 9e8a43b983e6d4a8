// The transcript reads of an open project. They take the current epoch view
// and answer from it alone: the view never changes once published, so no
// lock is held beyond the slot's own while the handle is taken.

#include "dravenil-session/transcript/reads.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-core/transcript/view/transcript_index.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/core.h"
#include "transcript/epoch/epoch_view.h"

namespace dravenil::session {

namespace {

// The published view while the session is open. Close keeps the last view
// alive, but a read after close has begun is refused all the same.
core::Result<std::shared_ptr<const transcript::epoch::EpochView>> current_view(const Core& core) {
  DRAVENIL_TRY(core.require_open());
  return core.shared().epoch();
}

}  // namespace

core::Result<core::transcript::view::TranscriptPage> Session::view(core::Frames from, core::Frames to,
                                                                   bool include_cut) const {
  const auto epoch = DRAVENIL_TRY(current_view(*core_));
  return epoch->tokens->view(from, to, include_cut);
}

core::Result<core::transcript::view::Changes> Session::changes(core::Revision since) const {
  const auto epoch = DRAVENIL_TRY(current_view(*core_));
  return epoch->index->changes(since);
}

core::Result<transcript::LanesView> Session::lanes() const {
  const auto epoch = DRAVENIL_TRY(current_view(*core_));
  return transcript::LanesView{epoch->tokens->revision(), epoch->lanes};
}

core::Result<std::optional<core::Frames>> Session::to_output(core::Frames source) const {
  const auto epoch = DRAVENIL_TRY(current_view(*core_));
  if (!epoch->timeline) return std::nullopt;
  return epoch->timeline->to_output(source);
}

core::Result<std::vector<std::optional<core::Frames>>> Session::to_output_many(
    std::span<const core::Frames> sources) const {
  const auto epoch = DRAVENIL_TRY(current_view(*core_));
  if (!epoch->timeline) return std::vector<std::optional<core::Frames>>(sources.size());
  return epoch->timeline->to_output_many(sources);
}

core::Result<std::optional<core::Frames>> Session::to_source(core::Frames output) const {
  const auto epoch = DRAVENIL_TRY(current_view(*core_));
  if (!epoch->timeline) return std::nullopt;
  return epoch->timeline->to_source(output);
}

core::Result<transcript::TranscriptDiagnostics> Session::transcript_diagnostics() const {
  transcript::TranscriptDiagnostics diagnostics;
  {
    LockedCore locked = DRAVENIL_TRY(core_->lock());
    diagnostics.orphans = locked->transcripts.orphans.size();
  }
  const auto& counters = core_->shared().counters;
  diagnostics.trimmed_words = counters.trimmed_words.load(std::memory_order_relaxed);
  diagnostics.untrimmed_words = counters.untrimmed_words.load(std::memory_order_relaxed);
  diagnostics.skipped_runs = counters.skipped_runs.load(std::memory_order_relaxed);
  diagnostics.epoch_retries = counters.epoch_retries.load(std::memory_order_relaxed);
  return diagnostics;
}

}  // namespace dravenil::session
