#pragma once

// The stored form of a word text the user types: a corrected or inserted
// word, or the replacement of a replace-all. The text is brought to Unicode
// NFC; control characters (but tab, line feed, form feed and carriage
// return), DEL, the C1 controls and the directional overrides and isolates
// are refused; every run of white space becomes one space, none at the ends;
// the result holds 1 to 1000 characters. Anything refused is
// InvalidCorrection.

#include <cstddef>
#include <string>
#include <string_view>

#include "dravenil-core/engine_error.h"

namespace dravenil::session::transcript::text {

inline constexpr std::size_t max_word_chars = 1000;

core::Result<std::string> normalise(std::string_view text);

}  // namespace dravenil::session::transcript::text
