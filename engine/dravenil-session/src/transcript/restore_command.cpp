#include "dravenil-session/transcript/restore_command.h"

#include <utility>
#include <variant>

#include "db/requests.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/commit.h"
#include "transcript/requests.h"
#include "transcript/restore.h"

namespace dravenil::session::transcript::restore {

namespace {

std::unexpected<core::EngineError> fail(core::EngineError error) { return std::unexpected(std::move(error)); }

}  // namespace

core::Result<RestoreOutcome> restore_cut(Core& core, const core::RequestId& request, const core::CutId& cut) {
  auto entered = core.enter();
  if (!entered) return fail(std::move(entered.error()));
  Open& open = entered->open();

  // What the run was made from is answered with every outcome, replays included.
  RestoreOutcome outcome{request, {}, {}, {}, {}};
  const core::CutId run = run_of(open.transcripts.cut_sources, cut);
  for (const auto& source : open.transcripts.cut_sources) {
    if (source.run_id == run) {
      outcome.texts = source.texts;
      outcome.refs = source.refs;
      break;
    }
  }

  auto earlier = requests::earlier(open.db.conn(), open.history, request, RequestKind::restore);
  if (!earlier) return fail(std::move(earlier.error()));
  if (const auto* stored = std::get_if<requests::Stored>(&*earlier)) {
    auto restored = stored->row.decode<Restored>(request);
    if (!restored) return fail(std::move(restored.error()));
    outcome.batch_id = restored->batch_id;
    outcome.edit_ids = std::move(restored->edit_ids);
    outcome.snapshot = core.snapshot_now();
    return outcome;
  }
  // A restore stores its result, so an earlier batch under the id is another command's.
  if (!std::holds_alternative<requests::Fresh>(*earlier)) return fail(core::EngineError::RequestIdReused{request});

  auto removes = run_removes(open.history, open.transcripts.cut_sources, cut);
  if (!removes) return fail(std::move(removes.error()));

  core::History next = open.history;
  auto recorded = next.record_batch(request, std::move(*removes));
  if (!recorded) return fail(std::move(recorded.error()));
  if (!recorded->append) return fail(core::EngineError::RequestIdReused{request});
  for (const auto& row : recorded->value.rows) outcome.edit_ids.push_back(row.seq);

  const Restored result{request, outcome.edit_ids};
  if (auto committed = commit::restore(open, std::move(next), *recorded->append, result); !committed) {
    return fail(std::move(committed.error()));
  }
  outcome.snapshot = core.reflect_with(open, /*force=*/true, /*refresh=*/false);
  return outcome;
}

}  // namespace dravenil::session::transcript::restore
