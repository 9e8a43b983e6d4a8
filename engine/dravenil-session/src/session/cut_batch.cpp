// The cut batch procedure: which lock is held where, the epoch re-check and
// the retries. Resolution and the request check run under the core lock; the
// derivation (under the frame cache's own mutex) and the placement read audio
// with no session lock held, so they are trusted only if the epoch is still
// the one they planned on when the core lock is taken again.

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "dravenil-core/transcript/deletion/batch_planner.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/try.h"
#include "dravenil-session/transcript/cut_batch.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/epoch/deletion_input.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/epoch/track_reader.h"
#include "transcript/epoch/window_reader.h"
#include "transcript/selection.h"

namespace dravenil::session {

namespace {

using transcript::cut_batch::BatchOutcome;
using transcript::cut_batch::CleanUpCheck;
using transcript::cut_batch::CutTokensCommand;
using View = std::shared_ptr<const transcript::epoch::EpochView>;

// A batch starts over at most this often when the epoch moves under it.
constexpr std::uint8_t kMaxRetries = 3;

BatchOutcome served(const transcript::batch_result::BatchResult& result, core::SessionSnapshot snapshot) {
  return BatchOutcome{result.batch, result.runs, result.skipped, result.epoch_retries, std::move(snapshot)};
}

// The request check, under the core lock: the stored answer of an earlier run
// of this batch (its runs described as the session stands now), or nothing to
// go on with; refusals as the request check gives them.
core::Result<std::optional<BatchOutcome>> replayed(Core& core, Open& open, transcript::RequestKind kind,
                                                   const core::RequestId& id) {
  auto stored = DRAVENIL_TRY(transcript::selection::stored(open, id, kind));
  if (stored) {
    transcript::batch_result::describe_runs(stored->runs, open.transcripts.cut_sources, open.history.rows());
    return served(*stored, core.snapshot_now());
  }
  DRAVENIL_TRY(core.checkpoint(open, kind, id));
  return std::nullopt;
}

// The selection as the caller saw it, against the transcript now.
struct Selection {
  std::vector<core::ViewRef> to_cut;
  std::vector<core::ViewRef> changed;
  std::vector<core::ViewRef> gone;
};

Selection selection_of(transcript::refs::Resolved resolved) {
  return {std::move(resolved.to_cut), std::move(resolved.changed), std::move(resolved.gone)};
}

// References inside an existing cut that changed since the caller's view were
// read from an older view, so they are stale rather than already cut; the
// references that are gone follow the planner's skips as one stale entry.
void adjust_skips(std::vector<core::transcript::deletion::Skip>& skips, const Selection& selection) {
  const auto changed = [&](const core::ViewRef& ref) {
    return std::find(selection.changed.begin(), selection.changed.end(), ref) != selection.changed.end();
  };
  for (auto& skip : skips) {
    if (std::holds_alternative<core::SkipCode::TokenAlreadyCut>(skip.reason.value) &&
        std::all_of(skip.refs.begin(), skip.refs.end(), changed)) {
      skip.reason = core::SkipCode{core::SkipCode::StaleToken{}};
    }
  }
  if (!selection.gone.empty()) skips.push_back(core::transcript::deletion::stale_skip(selection.gone));
}

// One attempt's plan and placement on `view`, with no core lock held.
core::Result<core::transcript::deletion::BatchSubmission> plan_on(Core& core, const transcript::epoch::EpochView& view,
                                                                  const Selection& selection,
                                                                  const std::optional<CleanUpCheck>& clean_up) {
  if (!view.rate || !view.frames) return std::unexpected(core::EngineError::InvalidRange{});
  const core::transcript::deletion::PlanInput input = transcript::epoch::deletion_input(view);
  core::transcript::deletion::BatchPlanner planner(input, view.tokens->alignment().get());

  const auto unreadable = [&](const core::EngineError& error) {
    const auto* failed = error.get_if<core::EngineError::CacheUnreadable>();
    return std::unexpected(failed ? core.read_failed(failed->track_id, error) : error);
  };
  core::Result<void> derived;
  {
    transcript::TrackReader levels(view.tracks, view.caches, view.session_len,
                                   transcript::TrackReader::Missing::not_ready);
    std::lock_guard frames(view.frames->mutex);
    derived = planner.derive(selection.to_cut, view.frames->cache, levels);
  }
  // The frame cache's mutex is let go before a failed read takes the core lock.
  if (!derived) return unreadable(derived.error());
  adjust_skips(planner.skips(), selection);

  if (clean_up) {
    auto missing = planner.unreviewed(clean_up->reviewed);
    if (!missing.empty()) return std::unexpected(core::EngineError::ReviewRequired{std::move(missing)});
  }

  const std::vector<core::Cut> active = transcript::epoch::active_cuts(view);
  transcript::epoch::WindowReader windows(view);
  auto submission = planner.submit({active, view.session_len, *view.rate, windows});
  if (!submission) return unreadable(submission.error());
  return submission;
}

}  // namespace

core::Result<BatchOutcome> Core::cut_batch(transcript::RequestKind kind, const CutTokensCommand& command,
                                           const std::optional<CleanUpCheck>& clean_up) {
  View view;
  Selection selection;
  {
    LockedCore locked = DRAVENIL_TRY(lock());
    if (auto earlier = DRAVENIL_TRY(replayed(*this, locked.open(), kind, command.request_id))) return *earlier;
    view = shared_.epoch();
    if (clean_up && clean_up->epoch != view->epoch) {
      return std::unexpected(core::EngineError::StaleEpoch{view->epoch});
    }
    selection = selection_of(DRAVENIL_TRY(transcript::selection::resolve_all(locked.open(), command)));
  }

  for (std::uint8_t retries = 0;; ++retries) {
    auto submission = DRAVENIL_TRY(plan_on(*this, *view, selection, clean_up));
    before_build("dravenil-cut-batch");

    LockedCore locked = DRAVENIL_TRY(lock());
    // A concurrent call with the same request id may have committed meanwhile.
    if (auto earlier = DRAVENIL_TRY(replayed(*this, locked.open(), kind, command.request_id))) return *earlier;
    View current = shared_.epoch();
    if (current->epoch == view->epoch) {
      return commit_batch(locked.open(), kind, command.request_id, *view, std::move(submission), retries);
    }
    if (clean_up && clean_up->epoch != current->epoch) {
      return std::unexpected(core::EngineError::StaleEpoch{current->epoch});
    }
    if (retries >= kMaxRetries) return std::unexpected(core::EngineError::SessionBusy{});
    shared_.counters.epoch_retries.fetch_add(1, std::memory_order_relaxed);
    selection = selection_of(DRAVENIL_TRY(transcript::selection::resolve_all(locked.open(), command)));
    view = std::move(current);
  }
}

}  // namespace dravenil::session
