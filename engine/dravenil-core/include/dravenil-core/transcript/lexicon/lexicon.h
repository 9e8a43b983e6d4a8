#pragma once

// The lexical form of a transcript word, by which fillers are recognised and
// spellings compared, and the filler lexicon of each supported language.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravenil::core::transcript::lexicon {

// The filler words of one language. A two-word filler is one entry with a
// single space between its words; every entry is lower case and in NFC.
struct Lexicon {
  std::vector<std::string_view> fillers;  // fixed texts, in their listed order

  // The lexicon of a locale's language ("en-US", "fr_CA", "DE"); empty for
  // any language without one. `discourse_fillers` widens English only.
  static Lexicon for_locale(std::string_view locale, bool discourse_fillers);

  // Whether the text, already in lexical form, is one of the fillers.
  bool contains(std::string_view lexical_text) const;

  // Whether two neighbouring words, already in lexical form, make a
  // two-word filler. Empty words never do.
  bool is_pair(std::string_view first, std::string_view second) const;
};

// Lower-cased, composed to NFC, trimmed of white space and punctuation at
// both ends, inner white space runs reduced to single spaces. Punctuation
// inside the text stays ("don't", "e.g").
std::string lexical(std::string_view text);

// How many words the text holds: 1 for a single run of characters with a
// letter or digit in it, else the number of words of its lexical form.
std::uint32_t word_count(std::string_view text);

// Punctuation as the word rules see it: Unicode punctuation, all ASCII
// punctuation (including "$", "+", "<", "=", ">", "^", "`", "|" and "~",
// which Unicode files as symbols) and the general-punctuation, CJK-bracket
// and full-width punctuation blocks.
bool is_punctuation(char32_t c);

// Whether the text has something in it besides white space and all of it is
// white space and punctuation.
bool is_punctuation_only(std::string_view text);

}  // namespace dravenil::core::transcript::lexicon
