#include "dravenil-core/transcript/deletion/batch_planner.h"

#include "dravenil-core/token.h"
#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-core/try.h"
#include "transcript/cleanup/clean_up_candidates.h"
#include "transcript/deletion/deriver.h"
#include "transcript/deletion/reads.h"
#include "transcript/deletion/submit.h"
#include "transcript/membership/membership_measure.h"

#include <utility>

namespace dravenil::core::transcript::deletion {

struct BatchPlanner::State {
  const PlanInput& input;
  Deriver deriver;
  Derivation derivation;
};

BatchPlanner::BatchPlanner(const PlanInput& input, const alignment::AlignmentIndex* alignment)
    : state_(std::make_unique<State>(State{input, Deriver::make(input), {}})) {
  state_->deriver.table().alignment = alignment;
}

BatchPlanner::~BatchPlanner() = default;
BatchPlanner::BatchPlanner(BatchPlanner&&) noexcept = default;
BatchPlanner& BatchPlanner::operator=(BatchPlanner&&) noexcept = default;

Result<void> BatchPlanner::derive(std::span<const ViewRef> selected, FrameCache& cache, SampleReader& reader) {
  const std::vector<SampleSpan> spans = read_spans(state_->input, selected);
  DRAVENIL_TRY(prefetch(cache, spans, reader));
  const Deriver& deriver = state_->deriver;
  state_->derivation = DRAVENIL_TRY(fill(
      cache, [&](const FrameCache& levels) { return deriver.derive(selected, {}, levels); }, reader));
  return {};
}

std::vector<Skip>& BatchPlanner::skips() { return state_->derivation.skips; }

std::vector<ViewRef> BatchPlanner::unreviewed(std::span<const ViewRef> reviewed) const {
  return cleanup::unreviewed(state_->derivation.plans, reviewed);
}

Result<BatchSubmission> BatchPlanner::submit(const submit::Placing& placing) const {
  submit::Submission placed = DRAVENIL_TRY(
      submit::submit(state_->deriver.table(), state_->derivation.plans, state_->derivation.skips, placing));
  BatchSubmission out{{}, std::move(placed.skips)};
  out.runs.reserve(placed.runs.size());
  for (submit::PlacedRun& run : placed.runs) {
    BatchRun batch{std::move(run.refs), std::move(run.cuts), std::move(run.hints), run.plan.branch, {}};
    if (run.plan.facts && run.plan.facts->neighbours) batch.kept = *run.plan.facts->neighbours;
    out.runs.push_back(std::move(batch));
  }
  return out;
}

std::vector<membership::CutSource> cut_sources_with(const BatchRun& run, std::span<const CutId> cuts,
                                                    const view::TokenIndex& tokens) {
  if (cuts.empty()) return {};
  std::vector<Token> found;
  for (const ViewRef& ref : run.refs) {
    if (const Token* token = tokens.get(ref)) found.push_back(*token);
  }
  membership::CutSource source;
  source.kind = membership::source_kind(run.branch, found);
  source.run_id = cuts.front();
  for (const Token& token : found) {
    source.refs.push_back(token.ref);
    source.ranges.push_back({token.start, token.end});
    source.texts.push_back(token.display_text);
  }
  std::vector<membership::CutSource> out;
  out.reserve(cuts.size());
  for (const CutId& cut : cuts) {
    source.cut_id = cut;
    out.push_back(source);
  }
  return out;
}

}  // namespace dravenil::core::transcript::deletion
