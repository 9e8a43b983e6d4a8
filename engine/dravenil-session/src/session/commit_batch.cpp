// The commit of a cut batch, under the core lock: one history batch with one
// cut edit per placed cut (its id is the request id), the cut sources and kept
// sources of its runs and its stored result, in one transaction. A batch that
// placed nothing writes nothing, not even its request, so its id may be sent
// again.

#include <optional>
#include <utility>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/transcript/deletion/batch_planner.h"
#include "dravenil-core/transcript/membership/kept_source.h"
#include "dravenil-core/try.h"
#include "dravenil-session/transcript/cut_batch.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/commit.h"
#include "transcript/epoch/epoch_view.h"

namespace dravenil::session {

core::Result<transcript::cut_batch::BatchOutcome> Core::commit_batch(
    Open& open, transcript::RequestKind kind, const core::RequestId& request, const transcript::epoch::EpochView& view,
    core::transcript::deletion::BatchSubmission submission, std::uint8_t retries) {
  using transcript::batch_result::BatchResult;
  using transcript::batch_result::RunOutcome;
  using transcript::batch_result::SkippedRefs;

  BatchResult result{std::nullopt, {}, {}, retries};
  result.skipped.reserve(submission.skips.size());
  for (const auto& skip : submission.skips) result.skipped.push_back(SkippedRefs::of(skip));
  shared_.counters.skipped_runs.fetch_add(result.skipped.size(), std::memory_order_relaxed);

  if (submission.runs.empty()) {
    return transcript::cut_batch::BatchOutcome{std::nullopt, {}, std::move(result.skipped), retries, snapshot_now()};
  }

  std::vector<core::NewEdit> edits;
  for (const auto& run : submission.runs) {
    if (run.cuts.empty()) return std::unexpected(core::EngineError::InvalidRange{});
    for (std::size_t i = 0; i < run.cuts.size(); ++i) {
      edits.push_back({core::NewEdit::CutEdit{run.cuts[i], run.hints[i]}});
    }
  }
  core::History next = open.history;
  auto recorded = DRAVENIL_TRY(next.record_batch(request, std::move(edits)));
  // The request check found no batch under this id, so one was recorded.
  if (!recorded.append) return std::unexpected(core::EngineError::RequestIdReused{request});

  std::vector<core::transcript::membership::CutSource> sources;
  std::vector<core::transcript::membership::KeptSource> kept;
  const auto& rows = recorded.value.rows;
  std::size_t at = 0;
  for (auto& run : submission.runs) {
    RunOutcome outcome;
    std::vector<core::CutId> cuts;
    for (std::size_t i = 0; i < run.cuts.size(); ++i, ++at) {
      const core::CutId cut = *rows[at].cut_id;
      outcome.cuts.push_back({rows[at].seq, cut});
      cuts.push_back(cut);
    }
    outcome.run_id = cuts.front();
    for (auto& source : core::transcript::deletion::cut_sources_with(run, cuts, *view.tokens)) {
      sources.push_back(std::move(source));
    }
    if (!run.kept.empty()) kept.push_back({std::move(run.kept), outcome.run_id});
    outcome.refs = std::move(run.refs);
    result.runs.push_back(std::move(outcome));
  }
  transcript::batch_result::describe_runs(result.runs, sources, rows);
  result.batch = request;

  DRAVENIL_TRY(
      transcript::commit::batch(open, std::move(next), *recorded.append, kind, request, result, sources, kept));
  auto& store = open.transcripts;
  store.cut_sources.insert(store.cut_sources.end(), sources.begin(), sources.end());
  store.kept_sources.insert(store.kept_sources.end(), kept.begin(), kept.end());
  core::SessionSnapshot snapshot = reflect_with(open, /*force=*/true, /*refresh=*/false);
  return transcript::cut_batch::BatchOutcome{result.batch, std::move(result.runs), std::move(result.skipped), retries,
                                             std::move(snapshot)};
}

}  // namespace dravenil::session
