#pragma once

// When a stored word placement may still be trusted: while the word and its
// neighbours on the track are the same words with the same word counts as
// when it was aligned. A correction that changes how many words a token
// holds, of the word itself or of a neighbour, retires its placement.

#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/view/token_list.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace dravenil::core::transcript::alignment {

// A word of the basis: its reference and how many words its display text
// holds.
struct BasisWord {
  TokenRef key;
  std::uint32_t count = 0;
  friend bool operator==(const BasisWord&, const BasisWord&) = default;
};

struct ValidityBasis {
  BasisWord own;
  // The engine words before and after it on the same track.
  std::optional<BasisWord> prev;
  std::optional<BasisWord> next;
  friend bool operator==(const ValidityBasis&, const ValidityBasis&) = default;
};

// One engine word as the alignment index's cache key sees it.
struct BasisSignatureRow {
  TokenRef key;
  TrackId track;
  std::uint32_t word_count = 0;
  Frames start;
  Frames end;
  friend bool operator==(const BasisSignatureRow&, const BasisSignatureRow&) = default;
};

// An engine word: a word a speech engine produced (not an inserted word, a
// pause or a sound).
const TokenRef::Engine* engine_word(const Token& token);

namespace validity {

// The basis of every engine word that has a track. Each track's engine
// words, in the given (transcript) order, are one another's neighbours;
// inserted words, pauses, sounds and trackless tokens are nobody's.
std::unordered_map<TokenRef, ValidityBasis> basis(std::span<const Token> tokens);

// Every engine word with a track, in transcript order: what the stored
// placements' validity depends on.
std::vector<BasisSignatureRow> basis_signature(view::TokenRange tokens);

}  // namespace validity
}  // namespace dravenil::core::transcript::alignment
