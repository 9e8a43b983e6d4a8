#include "dravenil-core/companion_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dravenil::core {
namespace {

using F = TranscriptFormat;

TEST(CompanionSettings, ParsesOnlyTheTextFormatsTextWrites) {
  struct Case {
    std::string_view text;
    std::optional<std::vector<F>> formats;
  };
  const std::vector<Case> cases{
      {"", std::vector<F>{}},
      {"vtt,json", std::vector<F>{F::Vtt, F::Json}},
      {"vtt,srt,txt,json", std::vector<F>{F::Vtt, F::Srt, F::Text, F::Json}},
      {"txt", std::vector<F>{F::Text}},
      {"srt,vtt", std::nullopt},
      {"vtt,vtt", std::nullopt},
      {"vtt, json", std::nullopt},
      {"vtt,", std::nullopt},
      {",vtt", std::nullopt},
      {",", std::nullopt},
      {"VTT", std::nullopt},
      {"text", std::nullopt},
      {" vtt", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CompanionSettings::parse_formats(c.text), c.formats) << c.text;
}

TEST(CompanionSettings, NormalisedSortsAndDropsRepeatsThenWritesTheStoredText) {
  const CompanionSettings settings{true, {F::Json, F::Vtt, F::Json}, true};
  const auto normal = settings.normalised();
  EXPECT_EQ(normal, (CompanionSettings{true, {F::Vtt, F::Json}, true}));
  EXPECT_EQ(normal.formats_text(), "vtt,json");
  EXPECT_EQ(CompanionSettings::parse_formats(normal.formats_text()), normal.transcript_formats);
  EXPECT_EQ(CompanionSettings{}.formats_text(), "");
  EXPECT_EQ(extension(F::Text), "txt");
}

}  // namespace
}  // namespace dravenil::core
