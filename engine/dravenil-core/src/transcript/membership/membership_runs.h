#pragma once

// The active cuts grouped by the runs their sources name, and the listings of
// view references by cut sources: the lookups cut membership makes per token.

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace dravenil::core {
struct Token;
}  // namespace dravenil::core

namespace dravenil::core::transcript::membership {

// One listing of a reference by a cut source: the cut and the range the
// reference had when the cut was made.
struct ListedRange {
  CutId cut;
  Frames start;
  Frames end;

  friend bool operator==(const ListedRange&, const ListedRange&) = default;
};

struct Runs {
  // The active cuts by start (stable). Active cuts never overlap, so their
  // ends come in the same order and a token's cuts are found by binary
  // search.
  std::vector<ActiveCut> ordered;
  // Each source's cut to its run (a later source of the same cut wins).
  std::unordered_map<CutId, CutId> run_of;
  std::unordered_map<ViewRef, std::vector<ListedRange>> listings;
  // A later duplicate id wins.
  std::unordered_map<CutId, ActiveCut> by_id;

  static Runs make(std::span<const ActiveCut> cuts, std::span<const CutSource> sources);

  // The run of `cut`: its source's run, else the cut itself.
  CutId run(const CutId& cut) const;

  // The active cut that still lists `token`: of the listings whose cut is
  // active and meets either the token's range or the listed range, the
  // first, or a later one whose cut starts strictly earlier. None when no
  // listing qualifies.
  std::optional<ActiveCut> listing(const Token& token) const;

  // The active cuts from the first that ends after `start` for as long as
  // they start before `end`.
  std::span<const ActiveCut> meeting(Frames start, Frames end) const;
};

// Every run's active cuts, in start order.
std::unordered_map<CutId, std::vector<ActiveCut>> run_cuts(const Runs& runs);

}  // namespace dravenil::core::transcript::membership
