#include "dravenil-core/transcript/membership/membership.h"

#include "dravenil-core/token.h"
#include "dravenil-core/transcript/lexicon/lexicon.h"
#include "dravenil-core/transcript/membership/membership_state.h"
#include "dravenil-core/try.h"
#include "range_tests.h"
#include "transcript/membership/membership_decide.h"
#include "transcript/membership/membership_runs.h"

#include <unordered_set>
#include <utility>

namespace dravenil::core::transcript::membership {
std::vector<FrameSpan> membership_reads_with_kept(std::span<const Token> tokens, std::span<const ActiveCut> cuts,
                                                  std::span<const CutSource> sources,
                                                  std::span<const KeptSource> kept) {
  std::vector<FrameSpan> reads;
  if (cuts.empty()) return reads;
  const SourceIndex index = SourceIndex::make(sources, {});
  ActiveIndex active;
  active.install(cuts, index);
  for (const Token& token : tokens)
    if (spoken(token) && !active.meeting(token.start, token.end).empty())
      reads.push_back(FrameSpan{token.start, token.end});
  if (kept.empty()) return reads;

  std::unordered_set<ViewRef> in_view;
  in_view.reserve(tokens.size());
  for (const Token& token : tokens) in_view.insert(token.ref);
  for (const KeptSource& source : kept) {
    const std::span<const ActiveCut> run = active.of_run(source.run);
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
  if (tokens.empty() || cuts.empty()) return std::map<ViewRef, CutId>{};
  MembershipState state(tokens, sources, kept);
  const std::vector<std::size_t> positions = state.install(tokens, cuts);
  const auto runs = DRAVENIL_TRY(state.decide(tokens, positions, tracks, cache));
  state.settle(tokens, positions, runs);
  return state.members();
}

std::optional<FrameSpan> carry_range(std::string_view old_text, Frames old_start, Frames old_end, Frames recorded_start,
                                     Frames recorded_end, std::string_view new_text, Frames new_start, Frames new_end) {
  if (!overlay::overlaps_most_of_shorter({old_start, old_end}, {new_start, new_end})) return std::nullopt;
  if (lexicon::lexical(old_text) != lexicon::lexical(new_text)) return std::nullopt;
  return FrameSpan{recorded_start, recorded_end};
}

}  // namespace dravenil::core::transcript::membership
