#pragma once

// Transcript find: the words of the view, paragraph by paragraph, searched for
// the folded query (fold.h). Each token becomes a find word; only words and
// fillers outside cuts give text, so a cut word is skipped as if it were not
// there and the words on both sides of it meet. A paragraph's text is the
// folding of its words' characters, one space between words and never two in
// a row, with the source of every folded character kept beside it. A match
// never crosses a paragraph, never starts or ends inside the folding of one
// character, and matches never overlap; the walk (walk.h) counts them, lists
// those in the window and picks the nearest.
//
// With `whole_words`, the characters next to a match, past any punctuation,
// must be a space, the paragraph's edge or a joiner (apostrophes, hyphens and
// dashes), so "known" is found in "well-known" and "(known)" but not in
// "unknown" or "known2". With `speaker`, only paragraphs whose first attributed
// word belongs to that participant are searched.

#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/token_kind.h"
#include "dravenil-core/transcript/find/walk.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravenil::core::transcript::find {

struct FindOptions {
  bool ignore_case = false;
  bool whole_words = false;
  std::optional<ParticipantId> speaker;
};

struct FindWord {
  // The token's own text (the current text, without glued punctuation).
  std::string text;
  TokenKind kind = TokenKind::word;
  std::optional<ParticipantId> participant;
  bool cut = false;
  bool paragraph_start = false;

  static FindWord of(const Token& token);
};

struct FindResult {
  std::uint32_t count = 0;
  // The matches touching the window, in transcript order.
  std::vector<FoundMatch> matches;
  std::optional<FoundMatch> nearest;
};

// An empty query finds nothing. `span` is the window of word positions whose
// matches are listed; `from` the cursor the nearest match is chosen by.
FindResult find(std::span<const FindWord> words, std::string_view query, const FindOptions& options, WordSpan span,
                std::optional<FindCursor> from);

}  // namespace dravenil::core::transcript::find
