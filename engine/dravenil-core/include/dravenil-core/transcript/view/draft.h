#pragma once

// The transcript view projection's working form of a word before it becomes
// a token, and the rules that pick a word by its drafts: the text fillers are
// recognised by and the word a correction lands on.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

namespace dravenil::core::transcript::view {

// A speaker-assignment overlay's effect on a word.
struct SpeakerOverride {
  bool assigned = false;                     // an assignment applies
  std::optional<ParticipantId> participant;  // empty: assigned to nobody

  friend bool operator==(const SpeakerOverride&, const SpeakerOverride&) = default;
};

struct Draft {
  std::string text;                       // as recognised or inserted
  std::string suffix;                     // punctuation glued to the word
  std::optional<std::string> correction;  // set by a correction overlay
  TokenRef token_ref{TokenRef::Engine{}};
  std::optional<float> confidence;  // empty for inserted words
  // The last two parts of the view order key: a recognised word's index in
  // its engine transcript (clamped to 32 bits), an inserted word's edit id.
  bool inserted = false;
  std::uint64_t order = 0;
  Frames start;
  Frames end;
  std::optional<InsertSource> source;  // an inserted word's source; empty otherwise
  SpeakerOverride speaker_override;

  // The correction when there is one, else the text.
  const std::string& current_text() const { return correction ? *correction : text; }

  friend bool operator==(const Draft&, const Draft&) = default;
};

// The drafts of one track: its recognised words in word order and its
// inserted words in the order the overlay edits list them.
struct TrackDrafts {
  std::vector<Draft> engine;
  std::vector<Draft> inserted;
};

// The lexicon's lexical form of a text (lower-cased, recomposed, trimmed of
// non-word characters at both ends, inner white space single).
using LexicalForm = std::function<std::string(std::string_view)>;

// The text by which a draft is recognised as a filler: the lexical form of
// its current text joined directly with its suffix.
std::string classification_text(const Draft& draft, const LexicalForm& lexical);

// The same for every draft, in draft order.
std::vector<std::string> classification_texts(std::span<const Draft> drafts, const LexicalForm& lexical);

// A correction overlay: the span of the word it corrects and that word's
// lexical form.
struct CorrectionSpan {
  Frames start;
  Frames end;
  std::string_view lexical;
};

// The recognised-word draft a correction lands on: of the drafts that overlap
// the span by more than half of the shorter of the two and whose uncorrected
// text has the expected lexical form, the one with the greatest overlap, the
// earliest on equal overlap. Nothing when none qualifies (the correction is
// then an orphan).
std::optional<std::size_t> correction_target(std::span<const Draft> drafts, const CorrectionSpan& correction,
                                             const LexicalForm& lexical);

}  // namespace dravenil::core::transcript::view
