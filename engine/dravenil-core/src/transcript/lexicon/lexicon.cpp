#include "dravenil-core/transcript/lexicon/lexicon.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "../../text/icu_utf8.h"
#include "dravenil-core/text.h"

namespace dravenil::core::transcript::lexicon {
namespace {

using text::from_utf8;
using text::to_utf8;

constexpr std::array<std::string_view, 12> english{"um", "umm", "uh", "uhh", "er",  "erm",
                                                   "ah", "eh",  "mm", "mmm", "hmm", "hm"};
constexpr std::array<std::string_view, 8> english_discourse{"like",    "you know", "so",    "i mean",
                                                            "kind of", "sort of",  "right", "okay"};
constexpr std::array<std::string_view, 7> french{"euh", "heu", "hum", "hmm", "hm", "mh", "mmh"};
// Precomposed (NFC) umlauts, as the lexical form produces them.
constexpr std::array<std::string_view, 8> german{"\u00e4h", "\u00e4hm", "\u00f6h", "\u00f6hm",
                                                 "hm",      "hmm",      "mh",      "mhm"};

bool is_white_space(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

// Unicode Alphabetic, or a number of any kind (Nd, Nl, No).
bool is_alphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

}  // namespace

Lexicon Lexicon::for_locale(std::string_view locale, bool discourse_fillers) {
  const std::string_view language = locale.substr(0, locale.find_first_of("-_"));
  // The root locale's mapping: no language-specific rule may turn "EN"
  // into anything but "en".
  icu::UnicodeString lowered = from_utf8(language);
  lowered.toLower(icu::Locale::getRoot());
  const std::string code = to_utf8(lowered);

  Lexicon lexicon;
  const auto take = [&lexicon](auto entries) {
    lexicon.fillers.insert(lexicon.fillers.end(), entries.begin(), entries.end());
  };
  if (code == "en") {
    take(english);
    if (discourse_fillers) take(english_discourse);
  } else if (code == "fr") {
    take(french);
  } else if (code == "de") {
    take(german);
  }
  return lexicon;
}

bool Lexicon::contains(std::string_view lexical_text) const {
  return std::ranges::find(fillers, lexical_text) != fillers.end();
}

bool Lexicon::is_pair(std::string_view first, std::string_view second) const {
  if (first.empty() || second.empty()) return false;
  std::string joined;
  joined.reserve(first.size() + 1 + second.size());
  joined.append(first).append(" ").append(second);
  return contains(joined);
}

namespace {

// ASCII text is already in NFC and its Unicode lower-case mapping is the
// ASCII one, so the common case of plain words skips ICU entirely.
std::optional<std::string> ascii_lexical(std::string_view text) {
  if (!std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::nullopt;
  }
  const auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const auto is_edge = [&](char c) { return is_space(c) || is_punctuation(static_cast<char32_t>(c)); };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_edge(text[begin])) ++begin;
  while (end > begin && is_edge(text[end - 1])) --end;
  std::string out;
  out.reserve(end - begin);
  bool in_space = false;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (is_space(c)) {
      in_space = true;
      continue;
    }
    if (in_space) out.push_back(' ');
    in_space = false;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

}  // namespace

std::string lexical(std::string_view text) {
  if (auto ascii = ascii_lexical(text)) return std::move(*ascii);
  icu::UnicodeString lowered = from_utf8(text);
  lowered.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString composed = U_SUCCESS(status) ? normalizer->normalize(lowered, status) : lowered;
  if (U_FAILURE(status)) composed = lowered;

  // Trim the ends, then rebuild the inside word by word with one space
  // between words.
  const auto is_edge = [](UChar32 c) { return is_white_space(c) || is_punctuation(c); };
  int32_t begin = 0;
  int32_t end = composed.length();
  while (begin < end && is_edge(composed.char32At(begin))) begin = composed.moveIndex32(begin, 1);
  while (end > begin) {
    const int32_t previous = composed.moveIndex32(end, -1);
    if (!is_edge(composed.char32At(previous))) break;
    end = previous;
  }

  icu::UnicodeString out;
  bool in_space = false;
  for (int32_t i = begin; i < end; i = composed.moveIndex32(i, 1)) {
    const UChar32 c = composed.char32At(i);
    if (is_white_space(c)) {
      in_space = true;
      continue;
    }
    if (in_space) out.append(static_cast<UChar>(u' '));
    in_space = false;
    out.append(c);
  }
  return to_utf8(out);
}

std::uint32_t word_count(std::string_view text) {
  // A single word is answered from its raw characters, without building
  // its lexical form.
  bool white_space = false;
  bool alphanumeric = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  for (int32_t i = 0; i < length && !white_space;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) continue;  // an ill-formed sequence is neither
    white_space = is_white_space(c);
    alphanumeric = alphanumeric || is_alphanumeric(c);
  }
  if (!white_space && alphanumeric) return 1;

  const std::string form = lexical(text);
  if (form.empty()) return 0;
  const auto spaces = static_cast<std::uint64_t>(std::ranges::count(form, ' '));
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(spaces + 1, std::numeric_limits<std::uint32_t>::max()));
}

bool is_punctuation(char32_t c) {
  const auto in = [c](char32_t lo, char32_t hi) { return lo <= c && c <= hi; };
  return in(0x21, 0x2F) || in(0x3A, 0x40) || in(0x5B, 0x60) || in(0x7B, 0x7E) || in(0x2010, 0x2027) ||
         in(0x2030, 0x205E) || in(0x3001, 0x3003) || in(0x3008, 0x3011) || in(0xFF01, 0xFF0F) || in(0xFF1A, 0xFF1F) ||
         text::is_unicode_punctuation(c);
}

bool is_punctuation_only(std::string_view text) {
  const icu::UnicodeString source = from_utf8(text);
  bool has_content = false;
  for (int32_t i = 0; i < source.length() && !has_content; i = source.moveIndex32(i, 1)) {
    has_content = !is_white_space(source.char32At(i));
  }
  return has_content && lexical(text).empty();
}

}  // namespace dravenil::core::transcript::lexicon
