#include "processing/programme_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dravenil::session::processing {
namespace {

std::vector<float> tone(std::size_t frames, double amplitude = 0.1) {
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i)
    out[i] =
        static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 997.0 * static_cast<double>(i) / 48000.0));
  return out;
}

Blocks measured(const std::vector<float>& samples, bool stereo, std::size_t chunk) {
  auto meter = BlockMeter::make(48000, stereo);
  EXPECT_TRUE(meter);
  for (std::size_t at = 0; at < samples.size(); at += chunk) {
    const std::size_t n = std::min(chunk, samples.size() - at);
    EXPECT_TRUE(meter->add(std::span(samples).subspan(at, n)));
  }
  return std::move(*meter).blocks();
}

TEST(BlockMeter, BlocksDoNotDependOnChunks) {
  const auto second = tone(48000);
  const Blocks small = measured(second, false, 480);
  const Blocks whole = measured(second, false, 48000);
  ASSERT_EQ(small.energies.size(), 10U);
  EXPECT_EQ(small.energies, whole.energies);
  EXPECT_EQ(small.rate, 48000U);

  auto meter = BlockMeter::make(48000, false);
  ASSERT_TRUE(meter);
  const auto almost = tone(4800);
  ASSERT_TRUE(meter->add(std::span(almost).first(4799)));
  ASSERT_TRUE(meter->add(std::span(almost).last(1)));
  EXPECT_EQ(std::move(*meter).blocks().energies.size(), 1U);
}

TEST(BlockMeter, SilenceAndShortProgrammesHaveNoLoudness) {
  auto meter = BlockMeter::make(48000, false);
  ASSERT_TRUE(meter);
  const std::vector<float> silence(48000, 0.0F);
  ASSERT_TRUE(meter->add(silence));
  EXPECT_EQ(meter->integrated().value(), std::nullopt);
  const Blocks blocks = std::move(*meter).blocks();
  EXPECT_EQ(blocks.energies, std::vector<double>(10, 0.0));
  EXPECT_EQ(blocks.integrated_lufs(), std::nullopt);
  // Three blocks (300 ms) leave nothing once the first three are dropped.
  EXPECT_EQ(measured(tone(14400), false, 4800).integrated_lufs(), std::nullopt);
}

TEST(BlockMeter, StereoReadsThreeDecibelsAboveMonoInBothMeasures) {
  const auto signal = tone(3 * 48000);
  auto mono = BlockMeter::make(48000, false);
  auto stereo = BlockMeter::make(48000, true);
  ASSERT_TRUE(mono && stereo);
  ASSERT_TRUE(mono->add(signal));
  ASSERT_TRUE(stereo->add(signal));
  const double mono_lufs = mono->integrated().value().value();
  const double stereo_lufs = stereo->integrated().value().value();
  EXPECT_NEAR(stereo_lufs - mono_lufs, 10.0 * std::log10(2.0), 1e-6);
  const double mono_blocks = std::move(*mono).blocks().integrated_lufs().value();
  const double stereo_blocks = std::move(*stereo).blocks().integrated_lufs().value();
  EXPECT_NEAR(stereo_blocks - mono_blocks, 10.0 * std::log10(2.0), 1e-6);
  // The steady tone reads the same from the blocks as from the meter.
  EXPECT_NEAR(mono_blocks, mono_lufs, 0.01);
}

TEST(Blocks, GatesKeepValuesAtTheirThresholds) {
  const double at_minus_70 = 1.1724653045822981e-7;
  // Dropped three, then one block at -70 LUFS exactly: it passes both gates.
  const Blocks at_gate{{9, 9, 9, at_minus_70}, 48000, false};
  const Blocks below_gate{{9, 9, 9, at_minus_70 * 0.999}, 48000, false};
  EXPECT_NEAR(at_gate.integrated_lufs().value(), -70.0, 1e-9);
  EXPECT_EQ(below_gate.integrated_lufs(), std::nullopt);
  // A block exactly at the relative threshold (a tenth of the mean) is kept:
  // find x with x == 0.1 × mean(1, x) in double arithmetic.
  double x = 1.0 / 19.0;
  for (int i = 0; i < 8; ++i) x = 0.1 * ((1.0 + x) / 2.0);
  ASSERT_EQ(x, 0.1 * ((1.0 + x) / 2.0));
  const Blocks at_threshold{{0, 0, 0, 1.0, x}, 48000, false};
  const Blocks below_threshold{{0, 0, 0, 1.0, x * 0.99}, 48000, false};
  EXPECT_NEAR(at_threshold.integrated_lufs().value(), -0.691 + 10.0 * std::log10((1.0 + x) / 2.0), 1e-12);
  EXPECT_NEAR(below_threshold.integrated_lufs().value(), -0.691, 1e-12);
}

}  // namespace
}  // namespace dravenil::session::processing
