#include "transcript/membership/membership_decide.h"

#include "dravenil-core/token.h"
#include "dravenil-core/try.h"
#include "transcript/membership/membership_measure.h"
#include "transcript/membership/membership_runs.h"

#include <algorithm>
#include <limits>

namespace dravenil::core::transcript::membership {
namespace {

// Whether [start, end) meets the cut widened by half its fade on each side;
// a widened edge that would pass 0 or the largest frame meets everything on
// that side.
bool meets_reach(Frames start, Frames end, const ActiveCut& cut) {
  const std::uint64_t half = cut.fade.value / 2;
  const bool before =
      cut.end.value > std::numeric_limits<std::uint64_t>::max() - half || start.value < cut.end.value + half;
  const bool after = cut.start.value < half || cut.start.value - half < end.value;
  return before && after;
}

// The run a sound belongs to: only one its candidates cover whole.
std::optional<CutId> sound_run(const Token& token, std::span<const ActiveCut> candidates, const SourceIndex& sources) {
  if (candidates.empty()) return std::nullopt;
  const FrameSpan whole{token.start, token.end};
  const Coverage cover = coverage(std::span(&whole, 1), candidates);
  if (cover.covered < cover.total || !cover.best) return std::nullopt;
  return sources.run(cover.best->id);
}

}  // namespace

bool spoken(const Token& token) { return token.kind == TokenKind::word || token.kind == TokenKind::filler; }

bool reached_by(std::span<const ActiveCut> cuts, Frames start, Frames end) {
  return std::ranges::any_of(cuts, [&](const ActiveCut& cut) { return meets_reach(start, end, cut); });
}

deletion::FrameLevels<std::optional<CutId>> decide_token(const Token& token, std::span<const TrackId> tracks,
                                                         const SourceIndex& sources, const ActiveIndex& active,
                                                         const deletion::FrameCache& cache,
                                                         std::vector<ActiveCut>& candidates) {
  if (auto listed = listing(token, sources, active)) return sources.run(listed->id);
  const std::span<const KeptRecord> kept_here = sources.kept_of(token.ref);

  candidates.clear();
  for (const ActiveCut& cut : active.meeting(token.start, token.end)) {
    const CutId run = sources.run(cut.id);
    const bool kept_by_run = std::ranges::any_of(kept_here, [&](const KeptRecord& r) { return r.run == run; });
    if (!kept_by_run) candidates.push_back(cut);
  }

  if (token.kind == TokenKind::sound) return sound_run(token, candidates, sources);

  if (!candidates.empty()) {
    const auto parts = DRAVENIL_TRY(measured_parts(token, tracks, cache));
    if (auto cut = covering_most(parts, candidates)) return sources.run(cut->id);
  }

  // A word the run kept is judged where it lay when the run recorded it.
  for (const KeptRecord& record : kept_here) {
    const std::span<const ActiveCut> run = active.of_run(record.run);
    if (!reached_by(run, record.start, record.end)) continue;
    Token then;
    then.track = token.track;
    then.kind = token.kind;
    then.start = record.start;
    then.end = record.end;
    const auto parts = DRAVENIL_TRY(measured_parts(then, tracks, cache));
    if (covering_most(parts, run)) return record.run;
  }
  return std::nullopt;
}

void token_reads(const Token& token, const SourceIndex& sources, const ActiveIndex& active,
                 std::vector<FrameSpan>& reads) {
  if (spoken(token) && !active.meeting(token.start, token.end).empty())
    reads.push_back(FrameSpan{token.start, token.end});
  for (const KeptRecord& record : sources.kept_of(token.ref))
    if (reached_by(active.of_run(record.run), record.start, record.end))
      reads.push_back(FrameSpan{record.start, record.end});
}

}  // namespace dravenil::core::transcript::membership
