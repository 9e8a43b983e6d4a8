#include "dravenil-session/transcript/restore_command.h"

#include <optional>
#include <utility>

#include "dravenil-core/try.h"
#include "session/command.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/commit.h"
#include "transcript/restore.h"

namespace dravenil::session::transcript::restore {

namespace {

// The outcome before its edits: what the run was made from is answered with
// every outcome, replays included.
RestoreOutcome made_from(const Open& open, const core::RequestId& batch, const core::CutId& cut) {
  RestoreOutcome outcome{batch, {}, {}, {}, {}};
  const core::CutId run = run_of(open.transcripts.cut_sources, cut);
  for (const auto& source : open.transcripts.cut_sources) {
    if (source.run_id == run) {
      outcome.texts = source.texts;
      outcome.refs = source.refs;
      break;
    }
  }
  return outcome;
}

}  // namespace

core::Result<RestoreOutcome> restore_cut(Core& core, const core::RequestId& request, const core::CutId& cut) {
  const auto replay = [&](LockedCore& locked,
                          const core::RequestId& id) -> core::Result<std::optional<RestoreOutcome>> {
    auto stored = DRAVENIL_TRY(ReplayStored<Restored>{RequestKind::restore}(locked, id));
    if (!stored) return std::nullopt;
    RestoreOutcome outcome = made_from(locked.open(), stored->batch_id, cut);
    outcome.edit_ids = std::move(stored->edit_ids);
    return outcome;
  };
  const auto body = [&](LockedCore& locked) -> core::Result<RestoreOutcome> {
    Open& open = locked.open();
    RestoreOutcome outcome = made_from(open, request, cut);
    auto removes = DRAVENIL_TRY(run_removes(open.history, open.transcripts.cut_sources, cut));

    core::PendingRecording pending(open.history);
    auto recorded = DRAVENIL_TRY(open.history.record_batch(request, std::move(removes)));
    if (!recorded.append) return std::unexpected(core::EngineError::RequestIdReused{request});
    for (const auto& row : recorded.value.rows) outcome.edit_ids.push_back(row.seq);

    const Restored result{request, outcome.edit_ids};
    DRAVENIL_TRY(commit::restore(open, *recorded.append, result));
    pending.keep();
    return outcome;
  };
  auto answer = DRAVENIL_TRY(run_command<RestoreOutcome>(core, request, replay, body, Steps{.force = true}));
  answer.outcome.snapshot = std::move(answer.snapshot);
  return std::move(answer.outcome);
}

}  // namespace dravenil::session::transcript::restore
