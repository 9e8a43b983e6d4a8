#pragma once

// The lookups cut membership makes per token: what the cut sources and kept
// records say (fixed while they are), and the active cuts by start, by id and
// by run, kept up to date one change of the cut set at a time.

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript/membership/kept_source.h"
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

// One kept record of a reference: the run that recorded it, and the range the
// reference had then.
struct KeptRecord {
  CutId run;
  Frames start;
  Frames end;
};

struct SourceIndex {
  // Each source's cut to its run (a later source of the same cut wins).
  std::unordered_map<CutId, CutId> run_of;
  std::unordered_map<ViewRef, std::vector<ListedRange>> listings;
  // The references each cut's sources list: a change of the cut can change
  // only their listings.
  std::unordered_map<CutId, std::vector<ViewRef>> listed_by;
  // Each reference's kept records, in source order, one per source.
  std::unordered_map<ViewRef, std::vector<KeptRecord>> kept;
  // The references each run recorded as kept.
  std::unordered_map<CutId, std::vector<ViewRef>> kept_by;

  static SourceIndex make(std::span<const CutSource> sources, std::span<const KeptSource> kept);

  // The run of `cut`: its source's run, else the cut itself.
  CutId run(const CutId& cut) const;
  std::span<const KeptRecord> kept_of(const ViewRef& ref) const;
};

// The cuts a change of the active set touched: those that left it (as they
// were) and those that entered it (as they are). A cut that moved is in both.
struct CutChanges {
  std::vector<ActiveCut> left;
  std::vector<ActiveCut> entered;
  // Set when the change could not be followed cut by cut: every token is
  // to be decided again.
  bool whole = false;
};

class ActiveIndex {
 public:
  // Makes `cuts` the active set and answers what changed since the last
  // install; the first install changes everything.
  CutChanges install(std::span<const ActiveCut> cuts, const SourceIndex& sources);
  // The same, taking the list over: the session hands every active cut over
  // on every command, and copying them again would cost as much as the rest.
  CutChanges install(std::vector<ActiveCut>&& cuts, const SourceIndex& sources);

  // The active cuts by start (stable). Active cuts never overlap, so their
  // ends come in the same order and a token's cuts are found by binary
  // search.
  std::span<const ActiveCut> ordered() const { return ordered_; }
  // The active cuts from the first that ends after `start` for as long as
  // they start before `end`.
  std::span<const ActiveCut> meeting(Frames start, Frames end) const;
  // The active cut with this id (a later duplicate wins).
  const ActiveCut* find(const CutId& id) const;
  // A run's active cuts, in start order.
  std::span<const ActiveCut> of_run(const CutId& run) const;

 private:
  void rebuild(std::span<const ActiveCut> cuts, const SourceIndex& sources);
  // The run's cuts gathered again from the start order.
  void regather(const CutId& run, const SourceIndex& sources);

  std::vector<ActiveCut> ordered_;
  std::unordered_map<CutId, ActiveCut> by_id_;
  std::unordered_map<CutId, std::vector<ActiveCut>> by_run_;
  bool installed_ = false;
  // Whether the ends rise with the starts.
  bool rising_ = true;
};

// The active cut that still lists `token`: of the listings whose cut is
// active and meets either the token's range or the listed range, the first,
// or a later one whose cut starts strictly earlier. None when no listing
// qualifies.
std::optional<ActiveCut> listing(const Token& token, const SourceIndex& sources, const ActiveIndex& active);

}  // namespace dravenil::core::transcript::membership
