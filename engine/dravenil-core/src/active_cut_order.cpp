#include "dravenil-core/active_cut_order.h"

#include <algorithm>
#include <cstddef>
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

bool by_start(const CutSnapshot& a, const CutSnapshot& b) {
  return std::tie(a.start, a.edit_id, a.cut_id) < std::tie(b.start, b.edit_id, b.cut_id);
}

}  // namespace

ActiveCutOrder::ActiveCutOrder(const ActiveCuts& active) {
  entries_.reserve(active.size());
  for (const auto& [id, cut] : active) entries_.push_back(snapshot_of(id, cut));
  std::ranges::sort(entries_, by_start);
  for (std::size_t i = 1; i < entries_.size(); ++i)
    if (descends(i - 1, i)) ++descents_;
}

std::size_t ActiveCutOrder::position(const CutSnapshot& s) const {
  return static_cast<std::size_t>(std::ranges::lower_bound(entries_, s, by_start) - entries_.begin());
}

std::size_t ActiveCutOrder::descents_around(std::size_t at, bool left_out) const {
  const bool first = at == 0;
  const bool last = at + 1 == entries_.size();
  if (left_out) return !first && !last && descends(at - 1, at + 1) ? 1 : 0;
  std::size_t count = 0;
  if (!first && descends(at - 1, at)) ++count;
  if (!last && descends(at, at + 1)) ++count;
  return count;
}

void ActiveCutOrder::insert(const CutId& id, const ActiveCut& cut) {
  const CutSnapshot s = snapshot_of(id, cut);
  const std::size_t at = position(s);
  if (at < entries_.size() && !by_start(s, entries_[at])) return;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), s);
  descents_ = descents_ - descents_around(at, true) + descents_around(at, false);
}

void ActiveCutOrder::erase(const CutId& id, const ActiveCut& cut) {
  const CutSnapshot s = snapshot_of(id, cut);
  const std::size_t at = position(s);
  if (at == entries_.size() || by_start(s, entries_[at])) return;
  descents_ = descents_ - descents_around(at, false) + descents_around(at, true);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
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
  const auto after = std::ranges::partition_point(entries_, [&](const CutSnapshot& s) { return s.start < end; });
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
