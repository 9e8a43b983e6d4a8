#include "transcript/membership/membership_runs.h"

#include "dravenil-core/token.h"

#include <algorithm>
#include <unordered_set>

namespace dravenil::core::transcript::membership {
namespace {

bool meets(Frames start, Frames end, const ActiveCut& cut) { return start < cut.end && cut.start < end; }

bool by_start(const ActiveCut& a, const ActiveCut& b) { return a.start < b.start; }

// Past this many changed cuts the indexes are built again whole: one pass
// costs less than as many patches.
constexpr std::size_t kPatchLimit = 64;

}  // namespace

SourceIndex SourceIndex::make(std::span<const CutSource> sources, std::span<const KeptSource> kept) {
  SourceIndex index;
  for (const CutSource& source : sources) {
    index.run_of.insert_or_assign(source.cut_id, source.run_id);
    const std::size_t listed = std::min(source.refs.size(), source.ranges.size());
    std::vector<ViewRef>& by_cut = index.listed_by[source.cut_id];
    for (std::size_t i = 0; i < listed; ++i) {
      index.listings[source.refs[i]].push_back(ListedRange{source.cut_id, source.ranges[i].from, source.ranges[i].to});
      by_cut.push_back(source.refs[i]);
    }
  }
  for (const KeptSource& source : kept) {
    std::unordered_set<ViewRef> seen;
    std::vector<ViewRef>& by_run = index.kept_by[source.run];
    for (const RecordedToken& token : source.tokens) {
      if (!seen.insert(token.ref).second) continue;
      index.kept[token.ref].push_back(KeptRecord{source.run, token.start, token.end});
      by_run.push_back(token.ref);
    }
  }
  return index;
}

CutId SourceIndex::run(const CutId& cut) const {
  const auto it = run_of.find(cut);
  return it == run_of.end() ? cut : it->second;
}

std::span<const KeptRecord> SourceIndex::kept_of(const ViewRef& ref) const {
  const auto it = kept.find(ref);
  if (it == kept.end()) return {};
  return it->second;
}

void ActiveIndex::rebuild(std::span<const ActiveCut> cuts, const SourceIndex& sources) {
  by_id_.clear();
  by_run_.clear();
  for (const ActiveCut& cut : cuts) by_id_.insert_or_assign(cut.id, cut);
  for (const ActiveCut& cut : ordered_) by_run_[sources.run(cut.id)].push_back(cut);
}

void ActiveIndex::regather(const CutId& run, const SourceIndex& sources) {
  std::vector<ActiveCut> cuts;
  for (const ActiveCut& cut : ordered_)
    if (sources.run(cut.id) == run) cuts.push_back(cut);
  if (cuts.empty()) {
    by_run_.erase(run);
  } else {
    by_run_.insert_or_assign(run, std::move(cuts));
  }
}

CutChanges ActiveIndex::install(std::span<const ActiveCut> cuts, const SourceIndex& sources) {
  return install(std::vector<ActiveCut>(cuts.begin(), cuts.end()), sources);
}

CutChanges ActiveIndex::install(std::vector<ActiveCut>&& given, const SourceIndex& sources) {
  std::vector<ActiveCut> next = std::move(given);
  // A rebuild reads the cuts in the callers' order (a later duplicate id
  // wins); that order is kept aside only when sorting changes it.
  std::vector<ActiveCut> unsorted;
  if (!std::ranges::is_sorted(next, by_start)) {
    unsorted = next;
    std::ranges::stable_sort(next, by_start);
  }
  const auto callers_order = [&]() -> std::span<const ActiveCut> {
    return unsorted.empty() ? std::span<const ActiveCut>(ordered_) : std::span<const ActiveCut>(unsorted);
  };

  CutChanges changes;
  const std::size_t n = ordered_.size();
  const std::size_t m = next.size();
  std::size_t prefix = 0;
  while (prefix < n && prefix < m && ordered_[prefix] == next[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < n - prefix && suffix < m - prefix && ordered_[n - 1 - suffix] == next[m - 1 - suffix]) ++suffix;
  changes.left.assign(ordered_.begin() + static_cast<std::ptrdiff_t>(prefix),
                      ordered_.end() - static_cast<std::ptrdiff_t>(suffix));
  changes.entered.assign(next.begin() + static_cast<std::ptrdiff_t>(prefix),
                         next.end() - static_cast<std::ptrdiff_t>(suffix));

  // Duplicate ids make the id lookup depend on the callers' order, which
  // patches cannot follow. Where a cut ends before the one listed before it,
  // the search for a token's cuts depends on cuts that do not meet it, so a
  // change reaches further than the tokens it meets.
  const bool had_duplicates = by_id_.size() != n;
  const bool rising = std::ranges::is_sorted(next, {}, &ActiveCut::end);
  const bool was_rising = rising_;
  rising_ = rising;
  if (!installed_ || had_duplicates || !rising || !was_rising ||
      changes.left.size() + changes.entered.size() > kPatchLimit) {
    ordered_ = std::move(next);
    rebuild(callers_order(), sources);
    installed_ = true;
    changes.whole = true;
    return changes;
  }

  std::unordered_set<CutId> regathered;
  bool patched = true;
  for (const ActiveCut& cut : changes.left) {
    const auto it = by_id_.find(cut.id);
    if (it == by_id_.end() || !(it->second == cut)) {
      patched = false;
      break;
    }
    by_id_.erase(it);
    const CutId run = sources.run(cut.id);
    std::vector<ActiveCut>& of_run = by_run_[run];
    const auto at = std::ranges::find(of_run, cut);
    if (at != of_run.end()) of_run.erase(at);
    if (of_run.empty()) by_run_.erase(run);
  }
  for (const ActiveCut& cut : changes.entered) {
    if (!patched || !by_id_.emplace(cut.id, cut).second) {
      patched = false;
      break;
    }
    const CutId run = sources.run(cut.id);
    std::vector<ActiveCut>& of_run = by_run_[run];
    const auto at = std::ranges::upper_bound(of_run, cut, by_start);
    // Among equal starts the order is the callers'; gather those again.
    if (at != of_run.begin() && std::prev(at)->start == cut.start) regathered.insert(run);
    of_run.insert(at, cut);
  }
  ordered_ = std::move(next);
  if (!patched) {
    rebuild(callers_order(), sources);
    changes.whole = true;
    return changes;
  }
  for (const CutId& run : regathered) regather(run, sources);
  return changes;
}

std::span<const ActiveCut> ActiveIndex::meeting(Frames start, Frames end) const {
  const auto first = std::ranges::partition_point(ordered_, [start](const ActiveCut& c) { return c.end <= start; });
  const auto last = std::partition_point(first, ordered_.end(), [end](const ActiveCut& c) { return c.start < end; });
  return {first, last};
}

const ActiveCut* ActiveIndex::find(const CutId& id) const {
  const auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : &it->second;
}

std::span<const ActiveCut> ActiveIndex::of_run(const CutId& run) const {
  const auto it = by_run_.find(run);
  if (it == by_run_.end()) return {};
  return it->second;
}

std::optional<ActiveCut> listing(const Token& token, const SourceIndex& sources, const ActiveIndex& active) {
  const auto listed = sources.listings.find(token.ref);
  if (listed == sources.listings.end()) return std::nullopt;
  std::optional<ActiveCut> answer;
  for (const ListedRange& range : listed->second) {
    const ActiveCut* cut = active.find(range.cut);
    if (!cut) continue;
    // A re-aligned word may have left its cut; the range it had when the
    // cut was made still ties it there.
    if (!meets(token.start, token.end, *cut) && !meets(range.start, range.end, *cut)) continue;
    if (!answer || cut->start < answer->start) answer = *cut;
  }
  return answer;
}

}  // namespace dravenil::core::transcript::membership
