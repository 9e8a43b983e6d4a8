#include "dravenil-core/destination.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace dravenil::core {
namespace {

TEST(Destination, TargetLoudness) {
  struct Case {
    Destination destination;
    std::optional<float> target;  // none: refused as custom_target
  };
  const std::vector<Case> cases{
      {{DestinationKind::apple_podcasts}, -16.0F}, {{DestinationKind::spotify}, -14.0F},
      {{DestinationKind::broadcast}, -23.0F},      {Destination::custom(-24), -24.0F},
      {Destination::custom(-12), -12.0F},          {Destination::custom(-25), std::nullopt},
      {Destination::custom(-11), std::nullopt},
  };
  for (const auto& c : cases) {
    auto target = c.destination.target_lufs();
    if (c.target) {
      ASSERT_TRUE(target.has_value()) << static_cast<int>(c.destination.custom_lufs);
      EXPECT_EQ(*target, *c.target);
    } else {
      ASSERT_FALSE(target.has_value()) << static_cast<int>(c.destination.custom_lufs);
      EXPECT_EQ(target.error(), EngineError(EngineError::InvalidSetting{SettingName::custom_target}));
    }
  }
}

TEST(Destination, CustomValueCountsOnlyForCustom) {
  EXPECT_EQ((Destination{DestinationKind::spotify, 3}), (Destination{DestinationKind::spotify, 7}));
  EXPECT_NE(Destination::custom(-20), Destination::custom(-21));
  EXPECT_NE(Destination::custom(-14), Destination{DestinationKind::spotify});
}

}  // namespace
}  // namespace dravenil::core
