#pragma once

// The alignment view of one selected part: for the part's spoken tokens and
// the kept words either side, which alignment pass to trust on each track
// and where each of those tokens lies under it. Cuts follow the aligned
// word boundaries rather than the transcriber's timestamps wherever the
// track has been aligned as a whole.
//
// Edges borrow the table's tokens and its alignment index: both must
// outlive them.

#include "dravenil-core/token.h"
#include "dravenil-core/transcript/alignment/alignment_index.h"
#include "dravenil-core/transcript/alignment/alignment_pass.h"
#include "dravenil-core/transcript/recorded_token.h"
#include "transcript/deletion/shape.h"
#include "transcript/deletion/table.h"
#include "transcript/placement_facts.h"

#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dravenil::core::transcript::alignment {

// Whether the part is placed by alignment: the table holds an alignment
// index and a spoken token of the part, or a kept word either side of it,
// lies on a track aligned as a whole.
bool uses_alignment(const deletion::Table& table, const deletion::Shape& shape, const deletion::PositionSet& excluded);

namespace aligned {

// The token at `position` lies on one of the aligned tracks.
bool on_aligned_track(const deletion::Table& table, std::size_t position,
                      const std::unordered_set<TrackId>& aligned_tracks);

}  // namespace aligned

class Edges {
 public:
  // The tokens that give a cover's earliest start and latest end.
  struct Cover {
    const Token* first = nullptr;
    const Token* last = nullptr;
    Frames start;
    Frames end;
  };
  // Seconds kept clear before and after the cut.
  struct Hangovers {
    double before = 0.0;
    double after = 0.0;
  };

  // Nothing when the part is not placed by alignment.
  static std::optional<Edges> make(const deletion::Table& table, const deletion::Shape& shape,
                                   const deletion::PositionSet& excluded);

  // The token under its track's chosen pass; a derived position only
  // where it came from a kept placement or the token cannot be spelled.
  WordSpan range(const Token& token) const;
  // The same for a neighbouring word, which takes any derived position.
  WordSpan neighbour(const Token& token) const;
  // The part's aligned extent.
  Cover cover() const;
  Hangovers hangovers() const;
  // The facts of a placement, with the aligned range of each of the
  // `context` references the table knows; neighbours and flags unset.
  PlacementFacts facts(const deletion::Table& table, std::span<const ViewRef> context) const;
  // Some derived position moves a token from where its pass alone puts it.
  bool departs() const;
  // A copy that ignores derived positions.
  Edges today() const;
  // The aligned range of a kept word the cut's room overlaps.
  RecordedToken record_bystander(const Token& token) const;

  // The part's spoken tokens, in part order.
  const std::vector<const Token*>& tokens() const { return tokens_; }
  const AlignmentIndex& index() const { return *index_; }
  const Token& first() const { return *first_; }
  const Token& last() const { return *last_; }
  const std::unordered_map<TrackId, std::optional<PassChoice>>& choices() const { return choices_; }
  // The kept words before and after the part, when there are any.
  const Token* previous() const { return previous_; }
  const Token* next() const { return next_; }
  bool derived() const { return derived_; }

 private:
  Edges() = default;
  std::optional<PassChoice> choice_of(const Token& token) const;
  WordSpan placed(const Token& token, bool any_derived) const;

  std::vector<const Token*> tokens_;
  const AlignmentIndex* index_ = nullptr;
  const Token* first_ = nullptr;
  const Token* last_ = nullptr;
  std::unordered_map<TrackId, std::optional<PassChoice>> choices_;
  const Token* previous_ = nullptr;
  const Token* next_ = nullptr;
  bool derived_ = true;
};

namespace aligned_edges {

// The pass to trust on `track` for a part's tokens: the one that covers the
// part's alignable words there with their context, else the best holding
// them. Nothing when the part has no alignable word on the track.
std::optional<PassChoice> needed_choice(const deletion::Table& table, const AlignmentIndex& index, const TrackId& track,
                                        std::span<const Token* const> tokens);

}  // namespace aligned_edges
}  // namespace dravenil::core::transcript::alignment
