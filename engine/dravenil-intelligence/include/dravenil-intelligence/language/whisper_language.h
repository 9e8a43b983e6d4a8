#pragma once

// A project locale's whisper language: the locale's language part (up to the
// first "-" or "_"), ASCII lower-cased, with the aliases nb → no, jv → jw and
// fil → tl, when whisper.cpp knows it. en-US → "en", pt_BR → "pt",
// NB-no → "no", fil-PH → "tl", xx → none.

#include <optional>
#include <string_view>
#include <utility>

namespace dravenil::intelligence::language {

// whisper.cpp's own text for the code, valid for the whole process.
std::optional<std::string_view> whisper_language(std::string_view locale);

// The inclusive range of whisper.cpp's language ids.
std::pair<int, int> whisper_codes();

// The code of a language id of that range.
std::string_view whisper_code(int id);

}  // namespace dravenil::intelligence::language
