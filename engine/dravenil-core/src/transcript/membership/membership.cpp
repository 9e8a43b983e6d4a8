#include "dravenil-core/transcript/membership/membership.h"

#include "dravenil-core/token.h"
#include "dravenil-core/transcript/lexicon/lexicon.h"
#include "dravenil-core/try.h"
#include "range_tests.h"
#include "transcript/membership/membership_measure.h"
#include "transcript/membership/membership_runs.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace dravenil::core::transcript::membership {
namespace {

using RunCuts = std::unordered_map<CutId, std::vector<ActiveCut>>;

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

std::span<const ActiveCut> cuts_of_run(const RunCuts& runs, const CutId& run) {
  const auto it = runs.find(run);
  if (it == runs.end()) return {};
  return it->second;
}

bool reached_by(std::span<const ActiveCut> cuts, Frames start, Frames end) {
  for (const ActiveCut& cut : cuts)
    if (meets_reach(start, end, cut)) return true;
  return false;
}

bool spoken(const Token& token) { return token.kind == TokenKind::word || token.kind == TokenKind::filler; }

struct KeptRecord {
  const KeptSource* source;
  const RecordedToken* token;
};

// Each reference's kept records, in source order, one per source.
std::unordered_map<ViewRef, std::vector<KeptRecord>> kept_index(std::span<const KeptSource> kept) {
  std::unordered_map<ViewRef, std::vector<KeptRecord>> index;
  for (const KeptSource& source : kept) {
    std::unordered_set<ViewRef> seen;
    for (const RecordedToken& token : source.tokens)
      if (seen.insert(token.ref).second) index[token.ref].push_back({&source, &token});
  }
  return index;
}

// The run a sound belongs to: only one its candidates cover whole.
std::optional<CutId> sound_run(const Token& token, std::span<const ActiveCut> candidates, const Runs& runs) {
  if (candidates.empty()) return std::nullopt;
  const FrameSpan whole{token.start, token.end};
  const Coverage cover = coverage(std::span(&whole, 1), candidates);
  if (cover.covered < cover.total || !cover.best) return std::nullopt;
  return runs.run(cover.best->id);
}

}  // namespace

std::vector<FrameSpan> membership_reads_with_kept(std::span<const Token> tokens, std::span<const ActiveCut> cuts,
                                                  std::span<const CutSource> sources,
                                                  std::span<const KeptSource> kept) {
  std::vector<FrameSpan> reads;
  if (cuts.empty()) return reads;
  const Runs runs = Runs::make(cuts, sources);
  for (const Token& token : tokens)
    if (spoken(token) && !runs.meeting(token.start, token.end).empty())
      reads.push_back(FrameSpan{token.start, token.end});
  if (kept.empty()) return reads;

  const RunCuts by_run = run_cuts(runs);
  std::unordered_set<ViewRef> in_view;
  in_view.reserve(tokens.size());
  for (const Token& token : tokens) in_view.insert(token.ref);
  for (const KeptSource& source : kept) {
    const std::span<const ActiveCut> run = cuts_of_run(by_run, source.run);
    if (run.empty()) continue;
    for (const RecordedToken& token : source.tokens)
      if (in_view.contains(token.ref) && reached_by(run, token.start, token.end))
        reads.push_back(FrameSpan{token.start, token.end});
  }
  return reads;
}

deletion::FrameLevels<std::map<ViewRef, CutId>> membership_with_kept(
    std::span<const Token> tokens, std::span<const TrackId> tracks, std::span<const ActiveCut> cuts,
    std::span<const CutSource> sources, std::span<const KeptSource> kept, const deletion::FrameCache& cache) {
  std::map<ViewRef, CutId> members;
  if (tokens.empty() || cuts.empty()) return members;
  const Runs runs = Runs::make(cuts, sources);
  const RunCuts by_run = run_cuts(runs);
  const auto records = kept_index(kept);
  const std::vector<KeptRecord> no_records;

  std::vector<ActiveCut> candidates;
  for (const Token& token : tokens) {
    if (auto listed = runs.listing(token)) {
      members.insert_or_assign(token.ref, runs.run(listed->id));
      continue;
    }
    const auto found = records.find(token.ref);
    const std::vector<KeptRecord>& kept_here = found == records.end() ? no_records : found->second;

    const std::span<const ActiveCut> meeting = runs.meeting(token.start, token.end);
    candidates.clear();
    for (const ActiveCut& cut : meeting) {
      const CutId run = runs.run(cut.id);
      const bool kept_by_run =
          std::ranges::any_of(kept_here, [&](const KeptRecord& r) { return r.source->run == run; });
      if (!kept_by_run) candidates.push_back(cut);
    }

    if (token.kind == TokenKind::sound) {
      if (auto run = sound_run(token, candidates, runs)) members.insert_or_assign(token.ref, *run);
      continue;
    }

    if (!candidates.empty()) {
      const auto parts = DRAVENIL_TRY(measured_parts(token, tracks, cache));
      if (auto cut = covering_most(parts, candidates)) {
        members.insert_or_assign(token.ref, runs.run(cut->id));
        continue;
      }
    }

    // A word the run kept is judged where it lay when the run recorded it.
    for (const KeptRecord& record : kept_here) {
      const std::span<const ActiveCut> run = cuts_of_run(by_run, record.source->run);
      if (!reached_by(run, record.token->start, record.token->end)) continue;
      Token then = token;
      then.start = record.token->start;
      then.end = record.token->end;
      const auto parts = DRAVENIL_TRY(measured_parts(then, tracks, cache));
      if (covering_most(parts, run)) {
        members.insert_or_assign(token.ref, record.source->run);
        break;
      }
    }
  }
  return members;
}

std::optional<FrameSpan> carry_range(std::string_view old_text, Frames old_start, Frames old_end, Frames recorded_start,
                                     Frames recorded_end, std::string_view new_text, Frames new_start, Frames new_end) {
  if (!overlay::overlaps_most_of_shorter({old_start, old_end}, {new_start, new_end})) return std::nullopt;
  if (lexicon::lexical(old_text) != lexicon::lexical(new_text)) return std::nullopt;
  return FrameSpan{recorded_start, recorded_end};
}

}  // namespace dravenil::core::transcript::membership
