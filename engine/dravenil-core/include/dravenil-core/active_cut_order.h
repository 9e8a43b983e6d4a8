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
  const std::vector<CutSnapshot>& snapshots() const { return entries_; }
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
  // The position of the entry for `s`, or of the first entry after it.
  std::size_t position(const CutSnapshot& s) const;
  // Whether the entry at `a`, listed before the one at `b`, ends after it.
  bool descends(std::size_t a, std::size_t b) const { return entries_[b].end < entries_[a].end; }
  // The descents around position `at`: on either side of it, or between its
  // two neighbours when it is left out.
  std::size_t descents_around(std::size_t at, bool left_out) const;

  // Contiguous, so the projection copies it whole; a change moves the entries
  // after it, which costs less than walking a tree for every read.
  std::vector<CutSnapshot> entries_;
  // Neighbours where the later one ends before the earlier: while there are
  // none, ends rise with starts and `near` can search by position.
  std::size_t descents_ = 0;
};

}  // namespace dravenil::core
