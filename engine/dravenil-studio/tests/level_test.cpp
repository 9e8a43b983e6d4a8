#include "dravenil-studio/level.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace dravenil::studio::level {
namespace {

std::vector<float> tone(std::size_t frames, std::uint32_t rate, float amplitude = 0.1f) {
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i)
    out[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate));
  return out;
}

TEST(LevelAnalyser, RefusesRatesBelow8000) {
  auto refused = Analyser::make(7999);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), StudioError::input("unsupported analysis rate 7999"));
  EXPECT_TRUE(Analyser::make(8000).has_value());
  EXPECT_EQ(block_frames(8000), 800u);
  EXPECT_EQ(block_frames(44100), 4410u);
}

TEST(LevelAnalyser, OneSecondGivesTenBlocksAndACentredCurve) {
  auto analyser = Analyser::make(48000);
  ASSERT_TRUE(analyser.has_value());
  const auto samples = tone(48000, 48000);
  ASSERT_TRUE(analyser->push(std::span(samples).first(4799)).has_value());
  ASSERT_TRUE(analyser->push(std::span(samples).subspan(4799)).has_value());
  auto loudness = std::move(*analyser).finish();
  ASSERT_TRUE(loudness.has_value());
  EXPECT_EQ(loudness->frames, 48000u);
  const auto& curve = loudness->momentary_lufs;
  ASSERT_EQ(curve.size(), 11u);
  // Points 0 to 2 take the fourth block (the first full window), the last two the last one.
  EXPECT_EQ(curve[1], curve[0]);
  EXPECT_EQ(curve[2], curve[0]);
  EXPECT_EQ(curve[9], curve[10]);
  // A 1 kHz sine at -20 dBFS peak reads about -23 LUFS on one channel, +3 dB as dual mono.
  ASSERT_TRUE(loudness->integrated_lufs.has_value());
  EXPECT_NEAR(*loudness->integrated_lufs, -20.0, 0.3);
}

TEST(LevelAnalyser, APartialBlockCountsAndSilenceHasNoIntegratedValue) {
  auto analyser = Analyser::make(48000);
  ASSERT_TRUE(analyser.has_value());
  const std::vector<float> silence(50400, 0.0f);
  ASSERT_TRUE(analyser->push(silence).has_value());
  auto loudness = std::move(*analyser).finish();
  ASSERT_TRUE(loudness.has_value());
  EXPECT_EQ(loudness->momentary_lufs.size(), 12u);
  EXPECT_FALSE(loudness->integrated_lufs.has_value());

  auto empty = Analyser::make(48000);
  auto nothing = std::move(*empty).finish();
  ASSERT_TRUE(nothing.has_value());
  ASSERT_EQ(nothing->momentary_lufs.size(), 1u);
  EXPECT_EQ(nothing->momentary_lufs[0], -std::numeric_limits<double>::infinity());
}

// Each 100 ms block louder than the last makes every momentary value differ,
// so the curve shows which value each grid point took: the fourth for points
// 0 to 2, value j + 1 for point j, and the last one for the final points.
TEST(LevelAnalyser, EachGridPointTakesTheWindowCentredOnIt) {
  auto analyser = Analyser::make(48000);
  ASSERT_TRUE(analyser.has_value());
  for (int b = 0; b < 10; ++b) {
    const auto block = tone(4800, 48000, 0.01f * std::pow(1.5f, static_cast<float>(b)));
    ASSERT_TRUE(analyser->push(block).has_value());
  }
  auto loudness = std::move(*analyser).finish();
  ASSERT_TRUE(loudness.has_value());
  const auto& curve = loudness->momentary_lufs;
  ASSERT_EQ(curve.size(), 11u);
  EXPECT_EQ(curve[1], curve[0]);
  EXPECT_EQ(curve[2], curve[0]);
  for (std::size_t j = 3; j <= 8; ++j) EXPECT_GT(curve[j], curve[j - 1] + 1.0) << j;
  EXPECT_EQ(curve[9], curve[8]);
  EXPECT_EQ(curve[10], curve[8]);
}

TEST(LevelAnalyser, ANonFiniteSampleRefusesTheWholeBlock) {
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    auto analyser = Analyser::make(48000);
    ASSERT_TRUE(analyser.has_value());
    const auto good = tone(3000, 48000);
    ASSERT_TRUE(analyser->push(good).has_value());
    std::vector<float> block = tone(4800, 48000);
    block[17] = bad;
    EXPECT_EQ(analyser->push(block).error(), StudioError::input("audio contains NaN or infinity"));
    // The analyser goes on as if the refused block had never come.
    ASSERT_TRUE(analyser->push(std::span(good).first(1800)).has_value());
    auto loudness = std::move(*analyser).finish();
    ASSERT_TRUE(loudness.has_value());
    EXPECT_EQ(loudness->frames, 4800u);
    EXPECT_EQ(loudness->momentary_lufs.size(), 2u);
  }
}

TEST(GatedShortTerm, AveragesTheGatedValuesAroundEachPoint) {
  std::vector<double> curve(40, -80.0);
  EXPECT_EQ(gated_short_term(curve, -70.0), std::vector<std::optional<double>>(40));

  curve[20] = -20.0;
  // A NaN counts as below any gate.
  curve[5] = std::numeric_limits<double>::quiet_NaN();
  const auto gated = gated_short_term(curve, -70.0);
  for (std::size_t i = 0; i < curve.size(); ++i) {
    const bool reaches = i + 14 >= 20 && i <= 20 + 15;
    ASSERT_EQ(gated[i].has_value(), reaches) << i;
    if (reaches) {
      EXPECT_NEAR(*gated[i], -20.0, 1e-9) << i;
    }
  }
}

}  // namespace
}  // namespace dravenil::studio::level
