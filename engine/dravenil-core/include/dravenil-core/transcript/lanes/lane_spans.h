#pragma once

// Who owns each stretch of a track's timeline, the raw material of its lanes:
// every word is given an owner (a participant, or the unclear speaker), the
// timeline is cut between owners with short crossfades, and a changed token
// is tested for whether it can move those cuts at all.

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/lane.h"
#include "dravenil-core/units.h"

namespace dravenil::core {
struct Token;
}  // namespace dravenil::core

namespace dravenil::core::transcript::lanes {

// A participant, or the unclear speaker when empty.
struct Owner {
  std::optional<ParticipantId> participant;

  static Owner unclear() { return Owner{}; }
  bool is_unclear() const { return !participant.has_value(); }
  friend bool operator==(const Owner&, const Owner&) = default;
};

struct OwnedToken {
  const Token* token;
  Owner owner;
};

// The owner of each token of one track, `tokens` in view order. Inserted
// words own nothing and are left out. A run of words whose speaker is open
// (ambiguous or without evidence) takes its owner from its neighbours and is
// split at its last sentence end when they disagree.
std::vector<OwnedToken> owners(std::span<const Token> tokens);

struct OwnedSpan {
  Owner owner;
  LaneSpan span;
  friend bool operator==(const OwnedSpan&, const OwnedSpan&) = default;
};

// The track's timeline [0, length) cut between owners, in time order: a cut
// falls midway between the reach of the words before it and the start of the
// next owner's word; spans shorter than `fade` are merged away; every inner
// edge carries a crossfade of `fade` frames. No tokens give no spans.
std::vector<OwnedSpan> spans(std::span<const OwnedToken> owned, Frames length, Frames fade);

// Whether changing one token from `before` to `after` (either may be absent)
// can move the lanes of its track(s).
bool moves_lanes(const Token* before, const Token* after);

// Whether the token's display text, trailing white space aside, ends a
// sentence (".", "?", "!", or the Arabic question mark and full stop).
bool is_sentence_end(const Token& token);

}  // namespace dravenil::core::transcript::lanes
