#include "dravenil-intelligence/prompt/verbatim_prompt.h"

#include "dravenil-core/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace dravenil::intelligence::prompt {

namespace {

using core::transcript::words::EngineWord;

struct PromptText {
  std::string_view code;
  std::string_view text;
};

constexpr std::array<PromptText, 3> prompts{{
    {"en",
     "Verbatim transcript, with every um, uh, repeated word and false start kept. Um, I- I think, uh, we- we "
     "should, like, you know, go."},
    {"fr",
     "Transcription mot à mot, avec chaque euh, hum, mot répété et faux départ. Euh, je- je pense que, hum, on- on "
     "devrait, enfin, tu vois, y aller."},
    {"de",
     "Wortgetreues Transkript, mit jedem äh, ähm, wiederholten Wort und Satzabbruch. Ähm, ich- ich glaube, äh, wir- "
     "wir sollten, also, weißt du, gehen."},
}};

constexpr std::size_t long_match = 8;
constexpr std::size_t short_match = 5;
constexpr double squeezed_seconds = 0.001;

bool is_numeric(UChar32 c) {
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

using Phrase = std::vector<std::string>;

Phrase phrase_of(std::string_view example) {
  Phrase phrase;
  std::size_t at = 0;
  while (at <= example.size()) {
    const std::size_t space = std::min(example.find(' ', at), example.size());
    if (auto word = normalize(example.substr(at, space - at))) phrase.push_back(std::move(*word));
    at = space + 1;
  }
  return phrase;
}

std::string replaced_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(from, at)) != std::string_view::npos; at = found + from.size()) {
    out.append(text.substr(at, found - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

struct Recognised {
  std::size_t word = 0;
  std::string text;
};

// The first phrase position where the `n` recognised texts from r match, if any.
bool matches_somewhere(const std::vector<Recognised>& recognised, std::size_t r, const Phrase& phrase, std::size_t n) {
  for (std::size_t p = 0; p + n <= phrase.size(); ++p) {
    bool equal = true;
    for (std::size_t k = 0; k < n && equal; ++k) equal = recognised[r + k].text == phrase[p + k];
    if (equal) return true;
  }
  return false;
}

// Largest end minus smallest start over the words, NaN ignored; NaN when no
// time is a number.
double time_span(std::span<const EngineWord> words) {
  double lowest = std::numeric_limits<double>::quiet_NaN();
  double highest = std::numeric_limits<double>::quiet_NaN();
  for (const EngineWord& word : words) {
    if (!std::isnan(word.start)) lowest = std::isnan(lowest) ? word.start : std::min(lowest, word.start);
    if (!std::isnan(word.end)) highest = std::isnan(highest) ? word.end : std::max(highest, word.end);
  }
  return highest - lowest;
}

void flag_phrase(const Phrase& phrase, const std::vector<Recognised>& recognised, std::span<const EngineWord> words,
                 std::vector<bool>& flags) {
  const auto mark = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i) flags[i] = true;
  };
  if (recognised.size() >= long_match) {
    for (std::size_t r = 0; r + long_match <= recognised.size(); ++r) {
      if (matches_somewhere(recognised, r, phrase, long_match))
        mark(recognised[r].word, recognised[r + long_match - 1].word);
    }
  }
  if (recognised.size() >= short_match) {
    for (std::size_t r = 0; r + short_match <= recognised.size(); ++r) {
      if (!matches_somewhere(recognised, r, phrase, short_match)) continue;
      const std::size_t first = recognised[r].word;
      const std::size_t last = recognised[r + short_match - 1].word;
      const double span = time_span(words.subspan(first, last - first + 1));
      if (span >= 0.0 && span <= squeezed_seconds) mark(first, last);
    }
  }
}

}  // namespace

std::optional<std::string_view> verbatim_prompt(std::string_view code) {
  for (const PromptText& prompt : prompts) {
    if (prompt.code == code) return prompt.text;
  }
  return std::nullopt;
}

std::optional<std::string> normalize(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  icu::UnicodeString kept;
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = 0xFFFD;
    const bool keep =
        u_isUAlphabetic(c) || is_numeric(c) || !core::text::is_unicode_punctuation(static_cast<char32_t>(c));
    if (!keep) continue;
    // Each character's own full lower-case mapping, free of the context rules
    // of whole-string case mapping.
    icu::UnicodeString one(c);
    kept.append(one.toLower(icu::Locale::getRoot()));
  }
  if (kept.isEmpty()) return std::nullopt;
  std::string utf8;
  kept.toUTF8String(utf8);
  return core::text::nfc(utf8);
}

std::vector<bool> echo_words(std::string_view code, std::span<const EngineWord> words) {
  const auto prompt = verbatim_prompt(code);
  if (!prompt) return {};
  const std::size_t dot = prompt->find(". ");
  if (dot == std::string_view::npos) return {};
  const std::string_view example = prompt->substr(dot + 2);

  std::vector<Phrase> phrases{phrase_of(example)};
  // English speakers' "we- we" often comes back as a single "we".
  if (code == "en") phrases.push_back(phrase_of(replaced_all(example, "we- we", "we")));

  std::vector<Recognised> recognised;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (auto text = normalize(words[i].text)) recognised.push_back(Recognised{i, std::move(*text)});
  }
  std::vector<bool> flags(words.size(), false);
  for (const Phrase& phrase : phrases) flag_phrase(phrase, recognised, words, flags);
  return flags;
}

}  // namespace dravenil::intelligence::prompt
