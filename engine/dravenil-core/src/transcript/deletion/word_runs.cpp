#include "transcript/deletion/run_planners.h"

#include "dravenil-core/try.h"

#include "dravenil-core/transcript/deletion/plan_input.h"
#include "transcript/alignment/aligned_edges.h"
#include "transcript/deletion/aligned_placement.h"
#include "transcript/deletion/also_removes.h"
#include "transcript/deletion/deletion_window.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace dravenil::core::transcript::deletion::runs {
namespace {

// Voiced segments of the window that overlap [from, to) strictly.
std::size_t segments_within(const std::vector<Segment>& segments, FrameSpan span) {
  return static_cast<std::size_t>(std::count_if(segments.begin(), segments.end(), [&](const Segment& s) {
    return std::max(Frames{s.from}, span.from) < std::min(Frames{s.to}, span.to);
  }));
}

// Places the plan by alignment. When the aligned edges move a word from
// where its pass alone puts it, the part is placed again by the current
// edges; a differing second placement becomes the plan's alternative.
FrameLevels<std::monostate> place_aligned(RunPlan& plan, const Table& table, const FrameCache& cache,
                                          const Shape& shape, const alignment::Edges& edges, bool all_fillers,
                                          Frames lower, Frames upper) {
  if (all_fillers && table.input->aligned_fillers) plan.branch = CleanUpBranch::filler;
  PositionSet lexical;
  for (const Piece& piece : shape.lexical) lexical.insert(piece.position);
  const std::vector<ViewRef> context = plan.refs;
  const auto put = [&](Placed placed, const alignment::Edges& by, RunPlan& into) {
    std::move(placed).with_kept_words(table, by, lexical).apply(into);
  };

  Placed aligned = DRAVENIL_TRY(place(table, cache, shape, edges, all_fillers, lower, upper, context));
  if (!edges.departs()) {
    put(std::move(aligned), edges, plan);
    return std::monostate{};
  }
  const alignment::Edges current = edges.today();
  Placed today = DRAVENIL_TRY(place(table, cache, shape, current, all_fillers, lower, upper, context));
  if (!aligned.request) {
    put(std::move(today), current, plan);
  } else if (today.request && aligned == today) {
    put(std::move(aligned), edges, plan);
  } else {
    RunPlan alternative = plan;
    put(std::move(today), current, alternative);
    put(std::move(aligned), edges, plan);
    plan.alternative = std::move(alternative);
  }
  return std::monostate{};
}

}  // namespace

FrameLevels<std::vector<RunPlan>> word_runs(const Table& table, const FrameCache& cache, const Part& part,
                                            const Shape& shape, bool all_fillers, const PositionSet& cut, Frames lower,
                                            Frames upper) {
  const PlanInput& input = *table.input;
  const bool aligned = all_fillers && input.aligned_fillers && alignment::uses_alignment(table, shape, cut);
  const EdgePauses pieces = split_edge_pauses(part, shape, aligned);
  const FrameSpan span = lexical_extent(shape);
  const auto previous_end = table.previous_word_end(span.from, cut);
  const auto next_start = table.next_word_start(span.to, cut);

  RunPlan plan;
  plan.refs = plan::refs_of(table, pieces.rest);
  plan.also_removes = also_removes(table, span.from, span.to, cut);
  std::size_t segments = 0;
  if (all_fillers) {
    const auto window = DRAVENIL_TRY(analysis::Window::make(table, cache, shape, cut));
    segments = segments_within(window.segments, span);
  }
  const Frames lowest = previous_end ? std::min(span.from, *previous_end) : Frames{0};
  const Frames highest = std::max(span.to, next_start.value_or(input.length));
  plan.cuts = {PlannedCut{PlannedCut::Limits{lowest, highest}, span.from, span.to, CutHint::asr}};
  if (!plan.also_removes.empty())
    plan.review = ReviewReason::overlaps_other_track;
  else if (segments > 1)
    plan.review = ReviewReason::multi_segment;
  plan.branch = CleanUpBranch::word;

  if (const auto edges = alignment::Edges::make(table, shape, cut)) {
    DRAVENIL_TRY(place_aligned(plan, table, cache, shape, *edges, all_fillers, lower, upper));
  }

  std::vector<RunPlan> out;
  for (const Piece& pause : pieces.apart) out.push_back(wordless_run(table, pause));
  out.push_back(std::move(plan));
  return out;
}

RunPlan wordless_run(const Table& table, const Piece& piece) {
  const PlanInput& input = *table.input;
  const Frames gap = input.natural_gap;
  const Frames half{gap.value / 2};
  const Frames length = input.length;
  const bool audio_before = piece.from > Frames{0};
  const bool audio_after = piece.to < length;
  Frames start;
  Frames end;
  if (audio_before && audio_after) {
    start = piece.from.saturating_add(half);
    end = piece.to.saturating_sub(half);
  } else if (audio_before) {
    start = piece.from.saturating_add(gap);
    end = piece.to;
  } else if (audio_after) {
    start = Frames{0};
    end = piece.to.saturating_sub(gap);
  } else {
    start = half;
    end = piece.to.saturating_sub(half);
  }

  const Token& token = table.token(piece.position);
  RunPlan plan;
  plan.refs = {token.ref};
  // A pause shorter than the gap leaves an empty cut, never an inverted one.
  plan.cuts = {PlannedCut{std::nullopt, start, std::max(end, start), CutHint::exact}};
  plan.branch = token.kind == TokenKind::sound ? CleanUpBranch::sound : CleanUpBranch::pause;
  return plan;
}

std::vector<SharedSpan> shared_spans(const Table& table, const std::vector<FillerRun>& runs, const PositionSet& cut) {
  std::vector<SharedSpan> out(runs.size());
  const auto position_bounds = [](const FillerRun& run) {
    std::size_t low = run.pieces.front().position;
    std::size_t high = low;
    for (const Piece& piece : run.pieces) {
      low = std::min(low, piece.position);
      high = std::max(high, piece.position);
    }
    return std::pair{low, high};
  };
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const FillerRun& previous = runs[i - 1];
    const FillerRun& next = runs[i];
    if (previous.pieces.empty() || next.pieces.empty()) continue;
    const std::size_t last = position_bounds(previous).second;
    const std::size_t first = position_bounds(next).first;
    bool shares = true;
    for (std::size_t p = last + 1; p < first && shares; ++p)
      shares = table.token(p).kind == TokenKind::pause && !cut.contains(p);
    if (!shares) continue;
    // Halved apart, so the sum of two positions cannot overflow.
    const std::uint64_t a = next.from.value;
    const std::uint64_t b = previous.to.value;
    const Frames middle{a / 2 + b / 2 + (a % 2 + b % 2) / 2};
    out[i - 1].upper = middle;
    out[i].lower = middle;
  }
  return out;
}

}  // namespace dravenil::core::transcript::deletion::runs
