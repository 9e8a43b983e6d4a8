#pragma once

// UTF-8 in and out of ICU strings, for the library's own text code only.

#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

namespace dravenil::core::text {

// ICU lengths are 32-bit: a longer text is read up to that length rather
// than handed over with a length that wrapped negative. Ill-formed
// sequences become U+FFFD.
inline icu::UnicodeString from_utf8(std::string_view text) {
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
}

inline std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace dravenil::core::text
