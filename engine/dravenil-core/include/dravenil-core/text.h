#pragma once

// Unicode text helpers shared by the transcript's word rules and the speech
// model's prompt clean-up.

#include <string>
#include <string_view>

namespace dravenil::core::text {

// The text in Unicode Normalization Form C. Ill-formed UTF-8 sequences come
// out as U+FFFD, so the result is always well-formed.
std::string nfc(std::string_view text);

// Whether the code point belongs to the Unicode general category P
// (Pc, Pd, Ps, Pe, Pi, Pf or Po). Symbols such as "$" or "+" do not.
bool is_unicode_punctuation(char32_t c);

}  // namespace dravenil::core::text
