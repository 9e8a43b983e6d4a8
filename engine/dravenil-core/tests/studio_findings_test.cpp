#include "dravenil-core/studio_findings.h"

#include "dravenil-testing/ids.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace dravenil::core {
namespace {

using test::id_ending;

TEST(StudioFindingsJson, WritesBothKeysAlways) {
  EXPECT_EQ(json::to_text(StudioFindings{}), R"({"hum_fundamental_hz":null,"room_noise":"NotAssessed"})");
  EXPECT_EQ(json::to_text(StudioFindings{50.0, RoomNoise::found}),
            R"({"hum_fundamental_hz":50.0,"room_noise":"Found"})");
  EXPECT_EQ(json::to_text(StudioFindings{std::numeric_limits<double>::infinity(), RoomNoise::not_found}),
            R"({"hum_fundamental_hz":null,"room_noise":"NotFound"})");
}

TEST(StudioFindingsJson, Reading) {
  struct Case {
    std::string text;
    std::optional<StudioFindings> expected;  // none: refused
  };
  const std::vector<Case> cases{
      {R"({"room_noise":"Found"})", StudioFindings{std::nullopt, RoomNoise::found}},
      {R"({"room_noise":"NotFound","hum_fundamental_hz":60.5,"extra":1})", StudioFindings{60.5, RoomNoise::not_found}},
      {R"({"hum_fundamental_hz":null,"room_noise":"NotAssessed"})", StudioFindings{}},
      {R"({})", std::nullopt},                                           // room_noise is required
      {R"({"room_noise":"found"})", std::nullopt},                       // names are exact
      {R"({"room_noise":"Found","room_noise":"Found"})", std::nullopt},  // duplicate key
  };
  for (const auto& c : cases) {
    auto read = json::from_text<StudioFindings>(c.text);
    if (c.expected) {
      ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().to_string();
      EXPECT_EQ(*read, *c.expected) << c.text;
    } else {
      EXPECT_FALSE(read.has_value()) << c.text;
    }
  }
}

TEST(StudioFiguresJson, WritesSevenNumbersThenLanesAndLiveGainOnlyWhenPresent) {
  const std::string seven = R"("pause_before_dbfs":null,"pause_after_dbfs":null,"mean_rule_gain_db":null,)"
                            R"("balance_offset_db":null,"lift_db":null,"ride_min_db":null,"ride_max_db":null)";
  StudioFigures figures;
  EXPECT_EQ(json::to_text(figures), "{" + seven + "}");

  figures.live_gain = true;
  EXPECT_EQ(json::to_text(figures), "{" + seven + R"(,"live_gain":true})");

  figures.lanes.push_back({id_ending<ParticipantId>(1), 2.5, std::nullopt, -1.0});
  EXPECT_EQ(json::to_text(figures), "{" + seven +
                                        R"(,"lanes":[{"participant":"00000000-0000-0000-0000-000000000001",)"
                                        R"("lift_db":2.5,"ride_min_db":null,"ride_max_db":-1.0}],"live_gain":true})");
}

TEST(StudioFiguresJson, ReadsEveryKeyAsOptionalAndRoundTrips) {
  auto empty = json::from_text<StudioFigures>("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, StudioFigures{});

  StudioFigures full{
      -60.0, -63.0,
      1.5,   -0.5,
      3.0,   -6.0,
      6.0,   {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {id_ending<ParticipantId>(7), 1.0, -2.0, 2.0}},
      true};
  auto back = json::from_text<StudioFigures>(json::to_text(full));
  ASSERT_TRUE(back.has_value()) << back.error().to_string();
  EXPECT_EQ(*back, full);

  EXPECT_FALSE(json::from_text<StudioFigures>(R"({"lift_db":1,"lift_db":2})").has_value());
  EXPECT_FALSE(json::from_text<StudioFigures>(R"({"lanes":[{"participant":"x"}]})").has_value());
}

TEST(StudioFigures, RoomNoiseIsReducedFromThreeDecibelsDown) {
  struct Case {
    std::optional<double> before, after;
    bool reduced;
  };
  const std::vector<Case> cases{
      {-60.0, -63.0, true},         {-60.0, -62.9, false},        {-60.0, -70.0, true},
      {-60.0, std::nullopt, false}, {std::nullopt, -63.0, false},
  };
  for (const auto& c : cases) {
    StudioFigures figures;
    figures.pause_before_dbfs = c.before;
    figures.pause_after_dbfs = c.after;
    EXPECT_EQ(figures.room_noise_reduced(), c.reduced) << c.before.value_or(0) << " " << c.after.value_or(0);
  }
}

}  // namespace
}  // namespace dravenil::core
