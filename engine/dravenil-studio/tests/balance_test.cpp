#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "dravenil-core/content_hash.h"
#include "dravenil-studio/balance.h"
#include "dravenil-studio/lane_digest.h"

namespace dravenil::studio {
namespace {

TEST(BalancePlan, MovesVoicesTowardsTheMeanWithoutTurningAnyDown) {
  struct Case {
    const char* name;
    std::vector<std::optional<double>> loudness;
    std::optional<double> target;
    std::vector<double> rule;
    std::vector<double> gains;
    std::vector<bool> bounded;
    double offset;
  };
  const Case cases[] = {
      {"no voices", {}, std::nullopt, {}, {}, {}, 0.0},
      {"one voice", {-20.0}, -20.0, {0.0}, {0.0}, {false}, 0.0},
      {"two voices", {-20.0, -26.0}, -23.0, {-3.0, 3.0}, {0.0, 6.0}, {false, false}, 3.0},
      {"bounded", {-10.0, -40.0}, -25.0, {-12.0, 12.0}, {0.0, 24.0}, {true, true}, 12.0},
      {"exactly 12 dB is not bounded", {-8.0, -32.0}, -20.0, {-12.0, 12.0}, {0.0, 24.0}, {false, false}, 12.0},
      {"an absent voice", {-20.0, std::nullopt}, -20.0, {0.0, 0.0}, {0.0, 0.0}, {false, false}, 0.0},
      {"all absent", {std::nullopt, std::nullopt}, std::nullopt, {0.0, 0.0}, {0.0, 0.0}, {false, false}, 0.0},
  };
  for (const auto& c : cases) {
    const auto plan = balance::plan(c.loudness);
    EXPECT_EQ(plan.target_lufs, c.target) << c.name;
    EXPECT_EQ(plan.loudness, c.loudness) << c.name;
    EXPECT_EQ(plan.rule_gains_db, c.rule) << c.name;
    EXPECT_EQ(plan.gains_db, c.gains) << c.name;
    EXPECT_EQ(plan.bounded, c.bounded) << c.name;
    EXPECT_EQ(plan.offset_db, c.offset) << c.name;
    EXPECT_EQ(plan.rule, balance::kRule) << c.name;
    EXPECT_TRUE(plan.extra_db.empty()) << c.name;
  }
}

TEST(LaneDigest, HashesTheCountAndEverySpanLittleEndian) {
  const std::array<std::uint8_t, 8> zero{};
  EXPECT_EQ(lanes::spans_digest({}), core::ContentHash::of_bytes(zero));

  const core::LaneSpan span{core::Frames{1}, core::Frames{2}, core::Frames{3}, core::Frames{0x0102}};
  std::vector<std::uint8_t> bytes(8 + 32, 0);
  bytes[0] = 1;
  bytes[8] = 1;
  bytes[16] = 2;
  bytes[24] = 3;
  bytes[32] = 0x02;
  bytes[33] = 0x01;
  const std::array<core::LaneSpan, 1> spans{span};
  EXPECT_EQ(lanes::spans_digest(spans), core::ContentHash::of_bytes(bytes));
}

}  // namespace
}  // namespace dravenil::studio
