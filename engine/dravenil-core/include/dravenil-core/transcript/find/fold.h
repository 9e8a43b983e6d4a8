#pragma once

// Search folding. Find compares the user's query with the transcript after
// both are folded: white space and typographic apostrophes unified, accents
// and a few letter variants (tatweel, alef maksura, teh marbuta, hamza forms)
// removed, and, when asked, case removed. Marks that make a letter of its own
// in a language (й, ў, ї, the hamza of ؤ) stay. Lower-casing and
// decomposition are ICU's.
//
// Folding one character appends zero or more characters to `out`; the finder
// reads how many each character gave to know where every folded character
// came from.

#include <string>
#include <string_view>

namespace dravenil::core::transcript::fold {

// One transcript or query character: ASCII handled directly (white space to
// one space, A–Z lowered under ignore_case), other white space to a space,
// single quotation marks to the apostrophe, half- and full-width forms by
// their compatibility decomposition, everything else by fold_plain.
void fold_char(char32_t c, bool ignore_case, std::u32string& out);

// A character by its canonical decomposition: dropped marks and letters,
// the two letter variants, then the lower-case mapping under ignore_case.
void fold_plain(char32_t c, bool ignore_case, std::u32string& out);

// The whole query folded, with no leading, trailing or repeated spaces.
std::u32string fold_query(std::string_view query, bool ignore_case);

}  // namespace dravenil::core::transcript::fold
