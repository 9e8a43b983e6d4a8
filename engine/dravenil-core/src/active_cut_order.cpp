#include "dravenil-core/active_cut_order.h"

#include <iterator>
#include <tuple>

namespace dravenil::core {
namespace {

CutSnapshot snapshot_of(const CutId& id, const ActiveCut& cut) {
  return CutSnapshot{
      .cut_id = id,
      .edit_id = cut.edit_id,
      .start = cut.cut.start,
      .end = cut.cut.end,
      .fade = cut.cut.fade,
      .origin = cut.origin,
      .batch_id = cut.batch_id,
      .source = std::nullopt,
  };
}

Cut cut_of(const CutSnapshot& s) { return Cut{s.start, s.end, s.fade}; }

}  // namespace

bool ActiveCutOrder::ByStart::operator()(const CutSnapshot& a, const CutSnapshot& b) const {
  return std::tie(a.start, a.edit_id, a.cut_id) < std::tie(b.start, b.edit_id, b.cut_id);
}

ActiveCutOrder::ActiveCutOrder(const ActiveCuts& active) {
  for (const auto& [id, cut] : active) insert(id, cut);
}

bool ActiveCutOrder::descends(Entries::const_iterator a, Entries::const_iterator b) { return b->end < a->end; }

std::size_t ActiveCutOrder::descents_around(Entries::const_iterator at, bool left_out) const {
  const bool first = at == entries_.begin();
  const auto next = std::next(at);
  const bool last = next == entries_.end();
  if (left_out) return !first && !last && descends(std::prev(at), next) ? 1 : 0;
  std::size_t count = 0;
  if (!first && descends(std::prev(at), at)) ++count;
  if (!last && descends(at, next)) ++count;
  return count;
}

void ActiveCutOrder::insert(const CutId& id, const ActiveCut& cut) {
  const auto [at, inserted] = entries_.insert(snapshot_of(id, cut));
  if (!inserted) return;
  descents_ = descents_ - descents_around(at, true) + descents_around(at, false);
}

void ActiveCutOrder::erase(const CutId& id, const ActiveCut& cut) {
  const auto at = entries_.find(snapshot_of(id, cut));
  if (at == entries_.end()) return;
  descents_ = descents_ - descents_around(at, false) + descents_around(at, true);
  entries_.erase(at);
}

std::vector<CutSnapshot> ActiveCutOrder::snapshots() const {
  std::vector<CutSnapshot> out;
  out.reserve(entries_.size());
  out.insert(out.end(), entries_.begin(), entries_.end());
  return out;
}

std::vector<Cut> ActiveCutOrder::cuts(const CutId* except) const {
  std::vector<Cut> out;
  out.reserve(entries_.size());
  for (const CutSnapshot& s : entries_)
    if (except == nullptr || s.cut_id != *except) out.push_back(cut_of(s));
  return out;
}

std::vector<Cut> ActiveCutOrder::near(Frames start, Frames end, const CutId* except) const {
  if (descents_ != 0) return cuts(except);
  // The first cut starting at or after the range, and back from it over the
  // cuts the range overlaps to the last one ending before the range: ends
  // rise with starts, so every cut earlier than that ends earlier still.
  auto after = entries_.lower_bound(end);
  auto first = after;
  while (first != entries_.begin() && start < std::prev(first)->end) --first;
  if (first != entries_.begin()) --first;
  const auto last = after == entries_.end() ? after : std::next(after);

  std::vector<Cut> out;
  for (auto it = first; it != last; ++it)
    if (except == nullptr || it->cut_id != *except) out.push_back(cut_of(*it));
  return out;
}

}  // namespace dravenil::core
