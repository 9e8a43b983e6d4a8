#pragma once

// A group of words on one track prepared for the coverage test of the
// alignment index: the group's own words and their context run, the words
// from the group's first to its last with up to two more engine words of
// the track on each side. A window pass is trusted for the group only when
// it placed both ends of that run.

#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::transcript::alignment {

struct Anchors {
  // The group's tokens on the track, in group order.
  std::vector<const Token*> group;
  // The track's engine words from two before the group's first to two
  // after its last, in transcript order.
  std::vector<const Token*> context;
};

// How many engine words of context each side of a group takes.
inline constexpr std::size_t anchor_context = 2;

// The anchors of the tokens at `positions` that lie on `track`. Nothing when
// none does, or when a position lies past the token list. Borrows `tokens`.
std::optional<Anchors> anchors(std::span<const Token> tokens, const TrackId& track,
                               std::span<const std::size_t> positions);

}  // namespace dravenil::core::transcript::alignment
