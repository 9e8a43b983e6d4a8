#include "dravenil-intelligence/language/whisper_language.h"

#include <array>
#include <string>

#include <whisper.h>

namespace dravenil::intelligence::language {

namespace {

struct Alias {
  std::string_view from;
  std::string_view to;
};
constexpr std::array<Alias, 3> aliases{{{"nb", "no"}, {"jv", "jw"}, {"fil", "tl"}}};

}  // namespace

std::optional<std::string_view> whisper_language(std::string_view locale) {
  std::string code(locale.substr(0, locale.find_first_of("_-")));
  for (char& c : code) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const Alias& alias : aliases) {
    if (code == alias.from) code = alias.to;
  }
  const auto [first, last] = whisper_codes();
  for (int id = first; id <= last; ++id) {
    const std::string_view known = whisper_code(id);
    if (known == code) return known;
  }
  return std::nullopt;
}

std::pair<int, int> whisper_codes() { return {0, whisper_lang_max_id()}; }

std::string_view whisper_code(int id) {
  const char* text = whisper_lang_str(id);
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace dravenil::intelligence::language
