#include "dravenil-core/speech_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {
namespace {

TEST(EngineIds, ParseIsExactAndOrdered) {
  EXPECT_EQ(parse_engine("apple"), Engine::apple);
  EXPECT_EQ(parse_engine("whisper"), Engine::whisper);
  for (const char* text : {"Apple", " apple", "", "WHISPER"}) EXPECT_FALSE(parse_engine(text));
  EXPECT_LT(Engine::apple, Engine::whisper);
  EXPECT_EQ(fmt::format("{}", Engine::whisper), "whisper");
  EXPECT_EQ(json::to_text(std::optional<Engine>()), "null");
  EXPECT_EQ(json::from_text<Engine>("\"apple\""), Engine::apple);
  auto unknown = json::from_text<Engine>("\"Apple\"");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "unknown variant `Apple`, expected `apple` or `whisper`");
}

TEST(Locales, AcceptedAndRefusedTexts) {
  const std::vector<std::string> accepted{"en-US", "en_US", "zh-Hant-TW", "x", std::string(64, 'a')};
  for (const auto& ok : accepted) EXPECT_TRUE(Locale::make(ok)) << ok;
  const std::vector<std::string> bad_texts{"", "en US", "en.US", "fr/CA", std::string(65, 'a'), "caf\xc3\xa9"};
  for (const auto& bad : bad_texts) EXPECT_FALSE(Locale::make(bad)) << bad;
  EXPECT_EQ(Locale::make("en_us")->text(), "en_us");  // kept as given
  auto refused = json::from_text<Locale>("\"en US\"");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "not a locale identifier");
}

TEST(ModelIds, HexFormsAndRefusals) {
  const std::string upper(64, 'A');
  auto id = ModelId::from_hex(upper);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->to_string(), std::string(64, 'a'));
  EXPECT_EQ(json::to_text(*id), "\"" + std::string(64, 'a') + "\"");
  EXPECT_FALSE(ModelId::from_hex(std::string(63, 'a')));
  EXPECT_FALSE(ModelId::from_hex(std::string(65, 'a')));
  EXPECT_FALSE(ModelId::from_hex(std::string(63, 'a') + "g"));
  auto refused = json::from_text<ModelId>("\"abc\"");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "not a model id (64 hex characters)");
}

TEST(TextDirections, OfTagAndOfTrack) {
  for (const char* tag : {"ar", "AR-eg", "he_IL", "ur-PK", "fa", "yi", "Ps", "sd"})
    EXPECT_EQ(text_direction_of_tag(tag), TextDirection::right_to_left) << tag;
  for (const char* tag : {"ara", "arb-EG", "en-ar", "", "en", "a"})
    EXPECT_EQ(text_direction_of_tag(tag), TextDirection::left_to_right) << tag;
  EXPECT_EQ(text_direction_of_track(std::nullopt), TextDirection::left_to_right);
  EXPECT_EQ(text_direction_of_track(Locale::make("he-IL")), TextDirection::right_to_left);
  EXPECT_EQ(json::to_text(TextDirection::right_to_left), "\"right_to_left\"");
}

}  // namespace
}  // namespace dravenil::core
