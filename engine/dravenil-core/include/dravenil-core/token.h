#pragma once

// One transcript token as the engine serves it: a word, a filler, a pause or
// a sound.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dravenil-core/ids.h"
#include "dravenil-core/speaker_attribution.h"
#include "dravenil-core/token_kind.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

namespace dravenil::core {

struct Token {
  // A word by its TokenRef; a pause or sound by its span.
  ViewRef ref{PauseRef{}};
  std::optional<TrackId> track;  // empty for pauses and sounds
  TokenKind kind = TokenKind::word;
  // As recognised or inserted: before any correction, without the glued
  // punctuation. Empty for pauses and sounds.
  std::string text;
  // The current text (the correction, else `text`) followed by the glued
  // punctuation suffix.
  std::string display_text;
  // Length of the current text at the head of display_text, in UTF-8
  // bytes and in UTF-16 code units (each clamped to 32 bits).
  std::uint32_t own_text_bytes = 0;
  std::uint32_t own_text_utf16 = 0;
  std::uint32_t word_count = 0;  // words of display_text as the lexicon counts them
  bool corrected = false;
  bool inserted = false;  // typed in by an edit (an inserted TokenRef)
  Frames start;           // first frame, in source frames
  Frames end;             // frame after the last
  SpeakerAttribution speaker;
  std::optional<float> confidence;  // 0..1; empty for inserted words, pauses, sounds
  std::optional<CutId> cut;         // the active cut that removes this token
  bool paragraph_break = false;     // a paragraph starts here

  // The head of display_text that is own_text_bytes long. A length beyond
  // the text, or one that would split a character, gives the whole
  // display_text rather than a broken string.
  std::string_view own_text() const;

  friend bool operator==(const Token&, const Token&) = default;
};

// The token as the application reads it: an object of all sixteen fields
// whose members, nested ones included, come in ascending byte order of their
// keys ("confidence" first, "word_count" last). The confidence is the float
// widened to double; null when absent or not finite.
void to_json(json::Value& out, const Token& token);

}  // namespace dravenil::core
