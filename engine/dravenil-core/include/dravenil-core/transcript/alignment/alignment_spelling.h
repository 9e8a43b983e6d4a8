#pragma once

// Words spelled into the forced aligner's vocabulary. The aligner is a CTC
// model that knows only character ids; a word takes part in alignment only
// when every character it keeps after folding has an id. Spelling failures
// are not errors: such a word is simply left unaligned.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dravenil::core::transcript::alignment {

// A word as vocabulary ids, one per character kept.
using Spelling = std::vector<std::uint16_t>;

}  // namespace dravenil::core::transcript::alignment

namespace dravenil::core::transcript::alignment::vocabulary {

// Ids 0 to 4 are the model's own symbols and never name a character.
inline constexpr std::uint16_t blank = 0;
inline constexpr std::uint16_t separator = 4;

struct Row {
  char32_t code_point = 0;
  std::uint16_t id = 0;
};

// The vocabulary, sorted strictly by code point.
std::span<const Row> rows();

// The id of one character; nothing for a character outside the vocabulary.
std::optional<std::uint16_t> id(char32_t c);

}  // namespace dravenil::core::transcript::alignment::vocabulary

namespace dravenil::core::transcript::alignment::spelling {

// The right single quotation mark is the apostrophe, alef wasla is alef;
// any other character is itself.
char32_t fold(char32_t c);

// Whether a folded character stays in the spelled word: the apostrophe
// does, other punctuation (the hyphen-minus included) and the Arabic vowel
// marks and tatweel do not, everything else does.
bool keeps(char32_t folded);

// The word composed to NFC, fully lower-cased, folded and filtered, as ids;
// nothing when no letter is left (apostrophes alone do not spell), when a
// decimal digit of any script remains, or when one character has no id.
std::optional<Spelling> spell(std::string_view word);

// One spelling per white-space separated piece of the text, in order.
std::vector<std::optional<Spelling>> words(std::string_view text);

// The text has at least one piece and every piece spells.
bool spellable(std::string_view text);

}  // namespace dravenil::core::transcript::alignment::spelling
