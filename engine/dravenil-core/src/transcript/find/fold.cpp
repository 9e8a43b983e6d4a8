#include "dravenil-core/transcript/find/fold.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace dravenil::core::transcript::fold {
namespace {

constexpr char32_t space = U' ';

bool is_folded_space(char32_t c) {
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

bool in_dropped_mark_range(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05C7) || (c >= 0x0610 && c <= 0x061A) ||
         (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool is_combining_mark(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// Tatweel, zero-width non-joiner and the listed combining marks fold away.
bool folds_away(char32_t c) { return c == 0x0640 || c == 0x200C || (in_dropped_mark_range(c) && is_combining_mark(c)); }

// Marks that make a letter of their own with this base.
bool mark_stays(char32_t base, char32_t x) {
  if ((x == 0x0654 || x == 0x0655) && base != 0x0627) return true;
  if (x == 0x0306 && (base == 0x0418 || base == 0x0438 || base == 0x0423 || base == 0x0443)) return true;
  return x == 0x0308 && (base == 0x0406 || base == 0x0456);
}

std::u32string code_points(const icu::UnicodeString& text) {
  std::u32string out;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    i += U16_LENGTH(c);
  }
  return out;
}

// The full decomposition of one character by `form` (NFD or NFKD); the
// character itself when it has none.
std::u32string decomposed(char32_t c, const icu::Normalizer2* form) {
  if (c < 0x80 || form == nullptr) return std::u32string(1, c);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString out = form->normalize(icu::UnicodeString(static_cast<UChar32>(c)), status);
  if (U_FAILURE(status) || out.isEmpty()) return std::u32string(1, c);
  return code_points(out);
}

const icu::Normalizer2* nfd() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* form = icu::Normalizer2::getNFDInstance(status);
  return U_FAILURE(status) ? nullptr : form;
}

const icu::Normalizer2* nfkd() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* form = icu::Normalizer2::getNFKDInstance(status);
  return U_FAILURE(status) ? nullptr : form;
}

}  // namespace

void fold_plain(char32_t c, bool ignore_case, std::u32string& out) {
  const std::u32string parts = decomposed(c, nfd());
  const char32_t base = parts.front();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    char32_t x = parts[i];
    if (i > 0 && mark_stays(base, x)) {
      out.push_back(x);
      continue;
    }
    if (folds_away(x)) continue;
    if (x == 0x0649) x = 0x064A;  // alef maksura as yeh
    if (x == 0x0629) x = 0x0647;  // teh marbuta as heh
    if (!ignore_case) {
      out.push_back(x);
      continue;
    }
    icu::UnicodeString lower(static_cast<UChar32>(x));
    lower.toLower(icu::Locale::getRoot());
    for (char32_t y : code_points(lower)) {
      if (folds_away(y)) continue;
      if (y == 0x03C2) {
        out.push_back(0x03C3);  // final sigma as sigma
      } else if (y == 0x00DF) {
        out.append(U"ss");
      } else {
        out.push_back(y);
      }
    }
  }
}

void fold_char(char32_t c, bool ignore_case, std::u32string& out) {
  if (c <= 0x7F) {
    if (c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || c == U' ') {
      out.push_back(space);
    } else if (ignore_case && c >= U'A' && c <= U'Z') {
      out.push_back(c - U'A' + U'a');
    } else {
      out.push_back(c);  // the vertical tab too
    }
    return;
  }
  if (c <= 0x84) return fold_plain(c, ignore_case, out);
  if (is_folded_space(c)) {
    out.push_back(space);
    return;
  }
  if (c == 0x2018 || c == 0x2019) {
    out.push_back(U'\'');
    return;
  }
  if (c >= 0xFF00 && c <= 0xFFEF) {
    // NFKD is the compatibility decomposition where there is one and the
    // canonical one otherwise.
    for (char32_t part : decomposed(c, nfkd())) fold_plain(part, ignore_case, out);
    return;
  }
  fold_plain(c, ignore_case, out);
}

std::u32string fold_query(std::string_view query, bool ignore_case) {
  std::u32string out;
  std::u32string folded;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(query.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(query.size(), INT32_MAX));
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = 0xFFFD;  // an ill-formed sequence
    folded.clear();
    fold_char(static_cast<char32_t>(c), ignore_case, folded);
    for (char32_t x : folded) {
      if (x == space && (out.empty() || out.back() == space)) continue;
      out.push_back(x);
    }
  }
  if (!out.empty() && out.back() == space) out.pop_back();
  return out;
}

}  // namespace dravenil::core::transcript::fold
