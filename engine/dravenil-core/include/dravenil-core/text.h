#pragma once

// Unicode text helpers shared by the transcript's word rules and the speech
// model's prompt clean-up.

#include <cstdint>
#include <string>
#include <string_view>

namespace dravenil::core::text {

// The text in Unicode Normalization Form C. Ill-formed UTF-8 sequences come
// out as U+FFFD, so the result is always well-formed.
std::string nfc(std::string_view text);

// Whether the code point belongs to the Unicode general category P
// (Pc, Pd, Ps, Pe, Pi, Pf or Po) of Unicode 16.0, whatever the system ICU
// knows. Symbols such as "$" or "+" do not.
bool is_unicode_punctuation(char32_t c);

// The text without Unicode white space at both ends, or at its end only.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);

// The last step of cleaning a title: every space U+0020 outside the first
// and last significant character dropped, spaces between them and every
// other character kept. Spaces and the invisible marks (soft hyphen,
// combining grapheme joiner, Arabic letter mark, Mongolian vowel separator,
// U+200B to U+200F, word joiner, byte order mark) are not significant; a
// text without a significant character loses all its spaces.
std::string trim_ends(std::string_view text);

// The number of UTF-16 code units the text takes (characters beyond the
// Basic Multilingual Plane count 2; an ill-formed byte counts as one
// replacement character).
std::uint64_t utf16_length(std::string_view text);

}  // namespace dravenil::core::text
