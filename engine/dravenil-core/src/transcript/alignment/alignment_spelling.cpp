#include "dravenil-core/transcript/alignment/alignment_spelling.h"

#include "../../text/icu_utf8.h"
#include "dravenil-core/text.h"
#include "vocabulary_table.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>

namespace dravenil::core::transcript::alignment::vocabulary {

std::span<const Row> rows() { return table; }

std::optional<std::uint16_t> id(char32_t c) {
  const auto it = std::lower_bound(table.begin(), table.end(), c,
                                   [](const Row& row, char32_t key) { return row.code_point < key; });
  if (it == table.end() || it->code_point != c) return std::nullopt;
  return it->id;
}

}  // namespace dravenil::core::transcript::alignment::vocabulary

namespace dravenil::core::transcript::alignment::spelling {
namespace {

constexpr char32_t apostrophe = U'\'';

bool is_decimal_digit(char32_t c) {
  return c <= 0x10FFFF && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// Spells characters already composed and lower-cased, one at a time; a
// speller that only tests spellability keeps no ids.
class Speller {
 public:
  explicit Speller(bool keep_ids) : keep_ids_(keep_ids) {}

  // False once the word cannot be spelled.
  bool add(char32_t c) {
    const char32_t folded = fold(c);
    if (!keeps(folded)) return true;
    if (is_decimal_digit(folded)) return false;
    const auto found = vocabulary::id(folded);
    if (!found) return false;
    if (folded != apostrophe) has_letter_ = true;
    if (keep_ids_) ids_.push_back(*found);
    return true;
  }

  std::optional<Spelling> finish() {
    if (!has_letter_) return std::nullopt;
    return std::move(ids_);
  }

 private:
  Spelling ids_;
  bool keep_ids_;
  bool has_letter_ = false;
};

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII is already composed and its full lower-case mapping is the ASCII one.
std::optional<Spelling> spell_ascii(std::string_view word, bool keep_ids) {
  Speller speller(keep_ids);
  for (char c : word) {
    const char lowered = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (!speller.add(static_cast<char32_t>(lowered))) return std::nullopt;
  }
  return speller.finish();
}

std::optional<Spelling> spell_word(std::string_view word, bool keep_ids) {
  if (is_ascii(word)) return spell_ascii(word, keep_ids);

  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString composed = nfc->normalize(text::from_utf8(word), status);
  if (U_FAILURE(status)) return std::nullopt;
  composed.toLower(icu::Locale::getRoot());

  Speller speller(keep_ids);
  for (int32_t i = 0; i < composed.length(); i = composed.moveIndex32(i, 1)) {
    if (!speller.add(static_cast<char32_t>(composed.char32At(i)))) return std::nullopt;
  }
  return speller.finish();
}

// Calls `piece` with each white-space separated piece of the text, in order,
// until it returns false; false when it did.
template <class F>
bool for_each_piece(std::string_view text, F&& piece) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  int32_t begin = -1;  // where the current piece began
  int32_t i = 0;
  while (i < length) {
    const int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    const bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && begin >= 0) {
      if (!piece(text.substr(begin, at - begin))) return false;
      begin = -1;
    } else if (!space && begin < 0) {
      begin = at;
    }
  }
  return begin < 0 || piece(text.substr(begin, length - begin));
}

}  // namespace

char32_t fold(char32_t c) {
  if (c == U'\u2019') return apostrophe;
  if (c == U'\u0671') return U'\u0627';
  return c;
}

bool keeps(char32_t folded) {
  if (folded == apostrophe) return true;
  if (text::is_unicode_punctuation(folded)) return false;
  if (folded >= 0x064B && folded <= 0x0652) return false;
  return folded != 0x0640;
}

std::optional<Spelling> spell(std::string_view word) { return spell_word(word, true); }

std::vector<std::optional<Spelling>> words(std::string_view text) {
  std::vector<std::optional<Spelling>> out;
  for_each_piece(text, [&](std::string_view piece) {
    out.push_back(spell(piece));
    return true;
  });
  return out;
}

bool spellable(std::string_view text) {
  bool any = false;
  const bool all = for_each_piece(text, [&](std::string_view piece) {
    any = true;
    return spell_word(piece, false).has_value();
  });
  return any && all;
}

}  // namespace dravenil::core::transcript::alignment::spelling
