#include "dravenil-core/project_title.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "icu_utf8.h"

namespace dravenil::core::title {

namespace {

bool dropped(UChar32 c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Characters that show nothing on their own and are trimmed from the ends.
bool invisible(UChar32 c) {
  return c == 0x20 || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         c == 0x2060 || c == 0xFEFF;
}

bool visible(UChar32 c) { return !u_isUWhiteSpace(c) && !invisible(c) && (U_GET_GC_MASK(c) & U_GC_M_MASK) == 0; }

// Steps 1 and 2: white space runs between kept characters become one space;
// control, embedding, override and isolate characters go.
icu::UnicodeString collapsed(const icu::UnicodeString& typed) {
  icu::UnicodeString out;
  bool space_pending = false;
  for (int32_t i = 0; i < typed.length();) {
    const UChar32 c = typed.char32At(i);
    i += U16_LENGTH(c);
    if (u_isUWhiteSpace(c)) {
      space_pending = !out.isEmpty();
      continue;
    }
    if (dropped(c)) continue;
    if (space_pending) out.append(UChar32{0x20});
    space_pending = false;
    out.append(c);
  }
  return out;
}

icu::UnicodeString composed(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = normalizer->normalize(text, status);
  return U_FAILURE(status) ? text : out;
}

// The first `limit` extended grapheme clusters, without joiners left dangling at the cut.
icu::UnicodeString clusters_cut(const icu::UnicodeString& text, std::size_t limit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> clusters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return text;
  clusters->setText(text);
  std::size_t count = 0;
  int32_t end = clusters->first();
  for (int32_t next = clusters->next(); next != icu::BreakIterator::DONE; next = clusters->next()) {
    if (count == limit) {
      icu::UnicodeString cut(text, 0, end);
      while (!cut.isEmpty() && (cut.charAt(cut.length() - 1) == 0x200C || cut.charAt(cut.length() - 1) == 0x200D))
        cut.truncate(cut.length() - 1);
      return cut;
    }
    ++count;
    end = next;
  }
  return text;
}

icu::UnicodeString trimmed(const icu::UnicodeString& text) {
  int32_t begin = 0;
  int32_t end = text.length();
  while (begin < end && invisible(text.char32At(begin))) begin += U16_LENGTH(text.char32At(begin));
  while (end > begin) {
    const int32_t last = text.moveIndex32(end, -1);
    if (!invisible(text.char32At(last))) break;
    end = last;
  }
  return icu::UnicodeString(text, begin, end - begin);
}

}  // namespace

std::optional<std::string> project_title(std::string_view typed) {
  const icu::UnicodeString title =
      trimmed(clusters_cut(composed(collapsed(text::from_utf8(typed))), kMaxTitleClusters));
  for (int32_t i = 0; i < title.length(); i += U16_LENGTH(title.char32At(i))) {
    if (visible(title.char32At(i))) return text::to_utf8(title);
  }
  return std::nullopt;
}

}  // namespace dravenil::core::title
