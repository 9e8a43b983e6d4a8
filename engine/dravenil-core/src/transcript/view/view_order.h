#pragma once

// The order in which the transcript view lists its tokens.

#include <vector>

#include "dravenil-core/token.h"

namespace dravenil::core::transcript::view {

// The tokens of one track as the projection makes them: its recognised words
// in word order, then its inserted words in overlay order.
struct TrackTokens {
  std::vector<Token> recognised;
  std::vector<Token> inserted;
};

// Lists the tokens by start frame, then track position (pauses and sounds
// after every track's words), then recognised before inserted, then word
// index or edit id. The sort is stable over the order the tokens are given
// in (each track's recognised then inserted words, tracks in the given
// order, then the pauses, then the sounds), which settles equal keys: at one
// frame a pause precedes a sound.
std::vector<Token> in_view_order(std::vector<TrackTokens> tracks, std::vector<Token> pauses, std::vector<Token> sounds);

}  // namespace dravenil::core::transcript::view
