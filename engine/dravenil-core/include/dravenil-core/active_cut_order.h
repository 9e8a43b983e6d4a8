#pragma once

// The active cuts in the order the snapshot lists them: by start, then by the
// edit that gave each its form (then by cut id, the order of the map they come
// from). Kept up to date one cut at a time, so readers get the order without
// sorting and placement finds the cuts around a range by binary search.

#include "dravenil-core/active_cut.h"
#include "dravenil-core/cut.h"
#include "dravenil-core/cut_snapshot.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

#include <cstddef>
#include <set>
#include <vector>

namespace dravenil::core {

class ActiveCutOrder {
 public:
  ActiveCutOrder() = default;
  explicit ActiveCutOrder(const ActiveCuts& active);

  // `cut` as the active cut `id` is now; erase takes the entry as inserted.
  void insert(const CutId& id, const ActiveCut& cut);
  void erase(const CutId& id, const ActiveCut& cut);

  std::size_t size() const { return entries_.size(); }

  // One snapshot per cut, without source.
  std::vector<CutSnapshot> snapshots() const;
  // The cuts, and the cuts without `except` when given.
  std::vector<Cut> cuts(const CutId* except = nullptr) const;

  // The cuts that a range [start, end) placed among them reaches: those it
  // overlaps, the nearest one ending at or before `start` and the nearest one
  // starting at or after `end`, in order, without `except` when given. While
  // each cut ends no earlier than the one before it (which placement, keeping
  // cuts apart, always leaves) these decide every check of the range against
  // all the cuts exactly as all of them would; otherwise all are returned.
  std::vector<Cut> near(Frames start, Frames end, const CutId* except = nullptr) const;

 private:
  struct ByStart {
    using is_transparent = void;
    bool operator()(const CutSnapshot& a, const CutSnapshot& b) const;
    bool operator()(const CutSnapshot& a, Frames start) const { return a.start < start; }
    bool operator()(Frames start, const CutSnapshot& b) const { return start < b.start; }
  };
  using Entries = std::set<CutSnapshot, ByStart>;

  // Whether `a`, listed just before `b`, ends after it.
  static bool descends(Entries::const_iterator a, Entries::const_iterator b);
  // The descents among the neighbours of `at`: before it and after it, or
  // between the two around it when `at` is left out.
  std::size_t descents_around(Entries::const_iterator at, bool left_out) const;

  Entries entries_;
  // Neighbours where the later one ends before the earlier: while there are
  // none, ends rise with starts and `near` can search by position.
  std::size_t descents_ = 0;
};

}  // namespace dravenil::core
