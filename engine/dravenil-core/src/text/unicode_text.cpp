#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>

#include "dravenil-core/text.h"
#include "icu_utf8.h"

namespace dravenil::core::text {

std::string nfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  const icu::UnicodeString source = from_utf8(text);
  if (U_FAILURE(status)) return to_utf8(source);  // ICU data missing: keep the text
  const icu::UnicodeString composed = normalizer->normalize(source, status);
  return to_utf8(U_FAILURE(status) ? source : composed);
}

namespace {

const uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

int32_t length_of(std::string_view text) { return static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX)); }

}  // namespace

std::string_view trim_end_white_space(std::string_view text) {
  int32_t end = length_of(text);
  while (end > 0) {
    int32_t before = end;
    UChar32 c = 0;
    U8_PREV(bytes_of(text), 0, before, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = before;
  }
  return text.substr(0, static_cast<std::size_t>(end));
}

std::string_view trim_white_space(std::string_view text) {
  text = trim_end_white_space(text);
  const int32_t length = length_of(text);
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(bytes_of(text), next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  return text.substr(static_cast<std::size_t>(begin));
}

std::uint64_t utf16_length(std::string_view text) {
  std::uint64_t units = 0;
  const int32_t length = length_of(text);
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes_of(text), i, length, c);
    units += c < 0 ? 1 : static_cast<std::uint64_t>(U16_LENGTH(c));
  }
  return units;
}

namespace {

bool is_significant(UChar32 c) {
  switch (c) {
    case 0x20:
    case 0xAD:
    case 0x34F:
    case 0x61C:
    case 0x180E:
    case 0x2060:
    case 0xFEFF:
      return false;
    default:
      return !(c >= 0x200B && c <= 0x200F);
  }
}

}  // namespace

std::string trim_ends(std::string_view text) {
  // Byte offsets of the first significant character and of the end of the
  // last one; an ill-formed byte counts as significant.
  const int32_t length = length_of(text);
  int32_t first = length;
  int32_t last_end = 0;
  for (int32_t i = 0; i < length;) {
    const int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(bytes_of(text), i, length, c);
    if (c >= 0 && !is_significant(c)) continue;
    first = std::min(first, at);
    last_end = i;
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto at = static_cast<int32_t>(i);
    if (text[i] == ' ' && !(first < at && at < last_end)) continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace dravenil::core::text
