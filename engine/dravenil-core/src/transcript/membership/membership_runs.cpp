#include "transcript/membership/membership_runs.h"

#include "dravenil-core/token.h"

#include <algorithm>

namespace dravenil::core::transcript::membership {
namespace {

bool meets(Frames start, Frames end, const ActiveCut& cut) { return start < cut.end && cut.start < end; }

}  // namespace

Runs Runs::make(std::span<const ActiveCut> cuts, std::span<const CutSource> sources) {
  Runs runs;
  runs.ordered.assign(cuts.begin(), cuts.end());
  std::ranges::stable_sort(runs.ordered, {}, &ActiveCut::start);
  for (const CutSource& source : sources) {
    runs.run_of.insert_or_assign(source.cut_id, source.run_id);
    const std::size_t listed = std::min(source.refs.size(), source.ranges.size());
    for (std::size_t i = 0; i < listed; ++i)
      runs.listings[source.refs[i]].push_back(ListedRange{source.cut_id, source.ranges[i].from, source.ranges[i].to});
  }
  for (const ActiveCut& cut : cuts) runs.by_id.insert_or_assign(cut.id, cut);
  return runs;
}

CutId Runs::run(const CutId& cut) const {
  const auto it = run_of.find(cut);
  return it == run_of.end() ? cut : it->second;
}

std::optional<ActiveCut> Runs::listing(const Token& token) const {
  const auto listed = listings.find(token.ref);
  if (listed == listings.end()) return std::nullopt;
  std::optional<ActiveCut> answer;
  for (const ListedRange& range : listed->second) {
    const auto active = by_id.find(range.cut);
    if (active == by_id.end()) continue;
    const ActiveCut& cut = active->second;
    // A re-aligned word may have left its cut; the range it had when the
    // cut was made still ties it there.
    if (!meets(token.start, token.end, cut) && !meets(range.start, range.end, cut)) continue;
    if (!answer || cut.start < answer->start) answer = cut;
  }
  return answer;
}

std::span<const ActiveCut> Runs::meeting(Frames start, Frames end) const {
  const auto first = std::ranges::partition_point(ordered, [start](const ActiveCut& c) { return c.end <= start; });
  const auto last = std::partition_point(first, ordered.end(), [end](const ActiveCut& c) { return c.start < end; });
  return {first, last};
}

std::unordered_map<CutId, std::vector<ActiveCut>> run_cuts(const Runs& runs) {
  std::unordered_map<CutId, std::vector<ActiveCut>> out;
  for (const ActiveCut& cut : runs.ordered) out[runs.run(cut.id)].push_back(cut);
  return out;
}

}  // namespace dravenil::core::transcript::membership
