#include "transcript/cleanup/clean_up_candidates.h"

#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/try.h"
#include "transcript/deletion/deriver.h"
#include "transcript/deletion/ownership.h"
#include "transcript/deletion/reads.h"

#include <algorithm>
#include <unordered_set>
#include <variant>

namespace dravenil::core::transcript::cleanup {

using deletion::FrameLevels;
using deletion::RunPlan;

namespace {

bool is_clean_up_candidate(const deletion::PlanInput& input, const Token& token, Frames shortest_pause) {
  switch (token.kind) {
    case TokenKind::filler:
    case TokenKind::sound:
      return true;
    case TokenKind::pause: {
      const Frames length = token.end.saturating_sub(token.start);
      return length >= input.long_pause && length >= shortest_pause;
    }
    case TokenKind::word:
      break;
  }
  return false;
}

bool lists_ref(std::span<const ViewRef> refs, const ViewRef& ref) {
  return std::find(refs.begin(), refs.end(), ref) != refs.end();
}

std::vector<ViewRef> with_ref(std::vector<ViewRef> refs, const ViewRef& ref) {
  refs.push_back(ref);
  return refs;
}

// What ends a listing step early: levels the cache lacks, or an error.
using ListingInterrupt = std::variant<deletion::MissingFrames, EngineError>;
template <class T>
using ListingStep = std::expected<T, ListingInterrupt>;

class CandidateListing {
 public:
  CandidateListing(const deletion::PlanInput& input, const deletion::FrameCache& cache, const StopTest& stop,
                   deletion::CutPlacer& placer, const alignment::AlignmentIndex* alignment)
      : input_(input), cache_(cache), stop_(stop), placer_(placer), deriver_(deletion::Deriver::make(input)) {
    deriver_.table().alignment = alignment;
  }

  ListingStep<Candidates> run(const std::optional<std::vector<ViewRef>>& given) {
    DRAVENIL_TRY(stop_());
    const std::vector<ViewRef> candidates = candidate_refs(input_);
    const std::unordered_set<ViewRef> candidate_set(candidates.begin(), candidates.end());

    std::vector<ViewRef> included;
    if (given) {
      for (const ViewRef& ref : candidates)
        if (lists_ref(*given, ref)) included.push_back(ref);
    } else {
      included = DRAVENIL_TRY(automatic(candidates));
    }

    DRAVENIL_TRY(stop_());
    std::vector<RunPlan> plans = DRAVENIL_TRY(deriver_.derive(included, {}, cache_)).plans;
    DRAVENIL_TRY(stop_());
    DRAVENIL_TRY(deletion::resolve_ownership(deriver_.table(), plans, placer_));

    Candidates out;
    for (std::size_t i = 0; i < input_.tokens.size(); ++i) {
      const ViewRef& ref = input_.tokens[i].ref;
      if (!candidate_set.contains(ref)) continue;
      DRAVENIL_TRY(stop_());
      if (held(ref)) {
        out.rows.push_back(plain_row(i, CleanUpBranch::none, Frames{0}));
      } else if (lists_ref(included, ref)) {
        out.rows.push_back(row_of(i, plans));
      } else if (const auto owner = std::find_if(plans.begin(), plans.end(),
                                                 [&](const RunPlan& plan) { return lists_ref(plan.extra_refs, ref); });
                 owner != plans.end()) {
        CandidateRow row = plain_row(i, CleanUpBranch::none, Frames{0});
        row.goes_with = filler_row(*owner);
        out.rows.push_back(std::move(row));
      } else {
        std::vector<RunPlan> around = DRAVENIL_TRY(deriver_.derive_around(with_ref(included, ref), ref, cache_));
        DRAVENIL_TRY(deletion::resolve_ownership(deriver_.table(), around, placer_));
        out.rows.push_back(row_of(i, around));
      }
    }

    std::vector<FrameSpan> spans;
    for (const RunPlan& plan : plans)
      for (const deletion::PlannedCut& cut : plan.cuts)
        if (cut.end > cut.start) spans.push_back({cut.start, cut.end});
    out.total_saved = union_measure(std::move(spans));
    out.included = std::move(included);
    return out;
  }

 private:
  // Ticks each candidate whose runs need no review when planned with the ones
  // ticked before it, then unticks whatever still needs review once all of
  // them are planned together, until nothing does.
  ListingStep<std::vector<ViewRef>> automatic(std::span<const ViewRef> candidates) {
    std::vector<ViewRef> included;
    for (const ViewRef& candidate : candidates) {
      if (held(candidate) || std::holds_alternative<SoundRef>(candidate.value)) continue;
      DRAVENIL_TRY(stop_());
      const std::vector<RunPlan> plans =
          DRAVENIL_TRY(deriver_.derive_around(with_ref(included, candidate), candidate, cache_));
      if (std::none_of(plans.begin(), plans.end(), [](const RunPlan& plan) { return plan.review.has_value(); }))
        included.push_back(candidate);
    }
    for (;;) {
      DRAVENIL_TRY(stop_());
      const deletion::Derivation derived = DRAVENIL_TRY(deriver_.derive(included, {}, cache_));
      std::unordered_set<ViewRef> flagged;
      for (const RunPlan& plan : derived.plans)
        if (plan.review) flagged.insert(plan.refs.begin(), plan.refs.end());
      if (flagged.empty()) return included;
      std::erase_if(included, [&](const ViewRef& ref) { return flagged.contains(ref); });
    }
  }

  CandidateRow plain_row(std::size_t position, CleanUpBranch branch, Frames saved) const {
    CandidateRow row;
    row.token = input_.tokens[position];
    row.context_before = context(position, false);
    row.context_after = context(position, true);
    row.saved = saved;
    row.branch = branch;
    return row;
  }

  CandidateRow row_of(std::size_t position, std::span<const RunPlan> plans) const {
    const Token& token = input_.tokens[position];
    std::vector<const RunPlan*> removing;
    for (const RunPlan& plan : plans)
      if (lists_ref(plan.refs, token.ref)) removing.push_back(&plan);

    Frames saved = token.end.saturating_sub(token.start);
    for (const RunPlan* plan : removing) {
      if (filler_row(*plan) != token.ref) continue;
      for (const ViewRef& extra : plan->extra_refs) {
        if (const auto p = deriver_.table().position(extra)) {
          const Token& swallowed = input_.tokens[*p];
          saved = saved.saturating_add(swallowed.end.saturating_sub(swallowed.start));
        }
      }
    }

    CandidateRow row = plain_row(position, removing.empty() ? CleanUpBranch::none : removing.front()->branch, saved);
    for (const RunPlan* plan : removing) {
      if (!row.review && plan->review) row.review = plan->review;
      for (const TokenRef& ref : plan->also_removes)
        if (std::find(row.also_removes.begin(), row.also_removes.end(), ref) == row.also_removes.end())
          row.also_removes.push_back(ref);
    }
    return row;
  }

  // Up to three kept words or fillers on one side of `position`, in reading
  // order.
  std::vector<std::string> context(std::size_t position, bool forwards) const {
    std::vector<std::string> out;
    const auto take = [&](const Token& token) {
      if ((token.kind == TokenKind::word || token.kind == TokenKind::filler) && !held(token.ref))
        out.push_back(token.display_text);
      return out.size() == 3;
    };
    if (forwards) {
      for (std::size_t i = position + 1; i < input_.tokens.size(); ++i)
        if (take(input_.tokens[i])) break;
    } else {
      for (std::size_t i = position; i-- > 0;)
        if (take(input_.tokens[i])) break;
      std::reverse(out.begin(), out.end());
    }
    return out;
  }

  bool held(const ViewRef& ref) const { return input_.cut_of_ref.contains(ref); }

  const deletion::PlanInput& input_;
  const deletion::FrameCache& cache_;
  const StopTest& stop_;
  deletion::CutPlacer& placer_;
  deletion::Deriver deriver_;
};

}  // namespace

FrameLevels<Result<Candidates>> clean_up_candidates_stoppable(const deletion::PlanInput& input,
                                                              const deletion::FrameCache& cache,
                                                              const std::optional<std::vector<ViewRef>>& included,
                                                              const StopTest& stop, deletion::CutPlacer& placer,
                                                              const alignment::AlignmentIndex* alignment) {
  ListingStep<Candidates> listed = CandidateListing(input, cache, stop, placer, alignment).run(included);
  if (listed) return Result<Candidates>(std::move(*listed));
  if (auto* missing = std::get_if<deletion::MissingFrames>(&listed.error())) return std::unexpected(*missing);
  return Result<Candidates>(std::unexpected(std::get<EngineError>(std::move(listed.error()))));
}

std::vector<ViewRef> candidate_refs(const deletion::PlanInput& input) {
  // 20 ms longer than the natural gap: a pause planning would shorten only
  // to the natural gap is not worth listing.
  const Frames shortest_pause = input.natural_gap.saturating_add(frames_from_seconds(0.02, input.rate));
  std::vector<ViewRef> out;
  for (const Token& token : input.tokens)
    if (is_clean_up_candidate(input, token, shortest_pause)) out.push_back(token.ref);
  return out;
}

std::vector<SampleSpan> candidate_read_spans(const deletion::PlanInput& input) {
  std::vector<ViewRef> refs = candidate_refs(input);
  std::erase_if(refs, [](const ViewRef& ref) { return std::holds_alternative<SoundRef>(ref.value); });
  return deletion::pool_read_spans(input, refs);
}

std::optional<ViewRef> filler_row(const RunPlan& plan) {
  for (const ViewRef& ref : plan.refs)
    if (ref.as_token()) return ref;
  return std::nullopt;
}

std::vector<ViewRef> unreviewed(std::span<const RunPlan> plans, std::span<const ViewRef> reviewed) {
  std::vector<ViewRef> out;
  for (const RunPlan& plan : plans) {
    if (!plan.review) continue;
    for (const ViewRef& ref : plan.refs)
      if (!lists_ref(reviewed, ref)) out.push_back(ref);
  }
  return out;
}

Frames union_measure(std::vector<FrameSpan> spans) {
  std::sort(spans.begin(), spans.end(),
            [](const FrameSpan& a, const FrameSpan& b) { return a.from != b.from ? a.from < b.from : a.to < b.to; });
  Frames total{0};
  Frames covered{0};
  for (const FrameSpan& span : spans) {
    const Frames from = std::max(span.from, covered);
    if (span.to >= from) total = total.saturating_add(span.to.saturating_sub(from));
    covered = std::max(covered, span.to);
  }
  return total;
}

}  // namespace dravenil::core::transcript::cleanup
