#include "dravenil-core/export_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace dravenil::core {
namespace {

TEST(ExportSettings, ValidationChecksTheDestinationBeforeTheQuality) {
  struct Case {
    ExportSettings settings;
    std::optional<SettingName> refused;
  };
  const std::vector<Case> cases{
      {{}, std::nullopt},
      {{Destination::custom(-24), ExportFormat::wav, Quality::wav_int24, ExportScope::stems}, std::nullopt},
      {{Destination::custom(-12), ExportFormat::flac, Quality::flac24, ExportScope::mix}, std::nullopt},
      {{{DestinationKind::broadcast}, ExportFormat::mp3, Quality::flac24, ExportScope::mix}, SettingName::quality},
      {{Destination::custom(-30), ExportFormat::mp3, Quality::flac24, ExportScope::stems}, SettingName::custom_target},
      {{Destination::custom(-11), ExportFormat::aac, Quality::aac160, ExportScope::mix}, SettingName::custom_target},
      {{{DestinationKind::spotify}, ExportFormat::aac, Quality::mp3_mono96, ExportScope::mix}, SettingName::quality},
  };
  for (const auto& c : cases) {
    auto valid = c.settings.validate();
    if (!c.refused) {
      EXPECT_TRUE(valid.has_value()) << valid.error().message();
    } else {
      ASSERT_FALSE(valid.has_value());
      EXPECT_EQ(valid.error(), EngineError(EngineError::InvalidSetting{*c.refused}));
    }
  }
}

TEST(ExportSettings, EveryQualityBelongsToOneFormat) {
  const std::vector<std::pair<Quality, ExportFormat>> cases{
      {Quality::wav_int16, ExportFormat::wav},    {Quality::wav_int24, ExportFormat::wav},
      {Quality::wav_float32, ExportFormat::wav},  {Quality::flac24, ExportFormat::flac},
      {Quality::aac_mono96, ExportFormat::aac},   {Quality::aac128, ExportFormat::aac},
      {Quality::aac160, ExportFormat::aac},       {Quality::mp3_mono96, ExportFormat::mp3},
      {Quality::mp3_joint128, ExportFormat::mp3}, {Quality::mp3_joint192, ExportFormat::mp3},
  };
  for (const auto& [quality, format] : cases) EXPECT_EQ(format_of(quality), format) << to_name(quality);
}

TEST(ExportSettings, NamesParseExactly) {
  EXPECT_EQ(parse_export_format("flac"), ExportFormat::flac);
  EXPECT_EQ(parse_export_format("WAV"), std::nullopt);
  EXPECT_EQ(parse_export_format(" wav"), std::nullopt);
  EXPECT_EQ(parse_export_scope("stems"), ExportScope::stems);
  EXPECT_EQ(parse_export_scope("Mix"), std::nullopt);
  EXPECT_EQ(parse_export_scope(""), std::nullopt);
}

}  // namespace
}  // namespace dravenil::core
