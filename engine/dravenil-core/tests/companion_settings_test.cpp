#include "dravenil-core/companion_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dravenil::core {
namespace {

TEST(CompanionSettings, ParsesOnlyTheTextFormatsTextWrites) {
  struct Case {
    std::string_view text;
    std::optional<std::vector<TranscriptFormat>> formats;
  };
  const std::vector<Case> cases{
      {"", std::vector<TranscriptFormat>{}},
      {"vtt,json", std::vector<TranscriptFormat>{TranscriptFormat::Vtt, TranscriptFormat::Json}},
      {"vtt,srt,txt,json", std::vector<TranscriptFormat>{TranscriptFormat::Vtt, TranscriptFormat::Srt,
                                                         TranscriptFormat::Text, TranscriptFormat::Json}},
      {"txt", std::vector<TranscriptFormat>{TranscriptFormat::Text}},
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
  const CompanionSettings settings{true, {TranscriptFormat::Json, TranscriptFormat::Vtt, TranscriptFormat::Json}, true};
  const auto normal = settings.normalised();
  EXPECT_EQ(normal, (CompanionSettings{true, {TranscriptFormat::Vtt, TranscriptFormat::Json}, true}));
  EXPECT_EQ(normal.formats_text(), "vtt,json");
  EXPECT_EQ(CompanionSettings::parse_formats(normal.formats_text()), normal.transcript_formats);
  EXPECT_EQ(CompanionSettings{}.formats_text(), "");
  EXPECT_EQ(extension(TranscriptFormat::Text), "txt");
}

}  // namespace
}  // namespace dravenil::core
