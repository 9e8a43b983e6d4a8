#include "dravenil-intelligence/language/whisper_language.h"

#include <gtest/gtest.h>

namespace dravenil::intelligence::language {
namespace {

TEST(WhisperLanguage, LocalesToCodes) {
  struct Case {
    std::string_view locale;
    std::optional<std::string_view> code;
  };
  for (const Case& c : {Case{"en-US", "en"}, Case{"pt_BR", "pt"}, Case{"NB-no", "no"}, Case{"fil-PH", "tl"},
                        Case{"FIL", "tl"}, Case{"fil_PH", "tl"}, Case{"jv-ID", "jw"}, Case{"en_GB", "en"},
                        Case{"de", "de"}, Case{"xx", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(whisper_language(c.locale), c.code) << c.locale;
  }
}

TEST(WhisperLanguage, CodesCoverTheIdRange) {
  const auto [first, last] = whisper_codes();
  EXPECT_EQ(first, 0);
  EXPECT_GT(last, 90);
  EXPECT_EQ(whisper_code(first), "en");
}

}  // namespace
}  // namespace dravenil::intelligence::language
