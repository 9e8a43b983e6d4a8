#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "dravenil-core/text.h"

namespace dravenil::core::text {

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    if (U_FAILURE(status)) return source.toUTF8String(out);  // ICU data missing: keep the text
    const icu::UnicodeString composed = normalizer->normalize(source, status);
    if (U_FAILURE(status)) return source.toUTF8String(out);
    return composed.toUTF8String(out);
}

bool is_unicode_punctuation(char32_t c) {
    return c <= 0x10FFFF && u_ispunct(static_cast<UChar32>(c));
}

}  // namespace dravenil::core::text
