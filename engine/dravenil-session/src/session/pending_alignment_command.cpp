// Which windows still need aligning, planned on the published view: only the
// frame cache's own mutex is held while the levels planning needs are read.

#include <mutex>
#include <optional>
#include <vector>

#include "dravenil-core/transcript/alignment/alignment_index.h"
#include "dravenil-core/transcript/alignment/alignment_planning.h"
#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/core.h"
#include "transcript/epoch/deletion_input.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/epoch/track_reader.h"
#include "transcript/ref_ring.h"
#include "transcript/shared.h"

namespace dravenil::session {

core::Result<std::vector<transcript::AlignmentWindow>> Session::pending_alignment(
    core::Revision expected, const std::optional<std::vector<core::ViewRef>>& refs) {
  DRAVENIL_TRY(core_->require_open());
  const auto view = core_->shared().epoch();
  if (!view->rate || !view->frames || expected > view->tokens->revision())
    return std::unexpected(core::EngineError::InvalidRange{});

  std::optional<std::vector<core::ViewRef>> selection;
  if (refs) selection = transcript::refs::unchanged_since(view->refs, *view->tokens, expected, *refs);
  const core::transcript::deletion::PlanInput input = transcript::epoch::deletion_input(*view);
  // A view without passes plans every word as waiting.
  static const core::transcript::alignment::AlignmentIndex kNoPasses;
  const auto& passes = view->tokens->alignment() ? *view->tokens->alignment() : kNoPasses;

  core::Result<std::vector<transcript::AlignmentWindow>> windows;
  {
    transcript::TrackReader levels(view->tracks, view->caches, view->session_len,
                                   transcript::TrackReader::Missing::not_ready);
    std::lock_guard frames(view->frames->mutex);
    windows = core::transcript::deletion::fill(
        view->frames->cache,
        [&](const core::transcript::deletion::FrameCache& cache) {
          return core::transcript::alignment::plan::pending(input, passes, selection, cache);
        },
        levels);
  }
  // The frame cache's mutex is let go before a failed read takes the core lock.
  if (!windows) {
    const auto* failed = windows.error().get_if<core::EngineError::CacheUnreadable>();
    if (failed) return std::unexpected(core_->read_failed(failed->track_id, windows.error()));
  }
  return windows;
}

}  // namespace dravenil::session
