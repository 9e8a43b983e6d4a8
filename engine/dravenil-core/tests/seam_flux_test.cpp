#include "seam_flux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace dravenil::core {
namespace {

constexpr float pi = 3.14159265F;

TEST(SeamFlux, AnalysisSizesFollowTheRate) {
  struct Case {
    std::uint32_t rate;
    std::uint64_t fft, hop, span;
  };
  for (Case c : {Case{8000, 128, 32, 4000}, Case{16000, 256, 64, 8000}, Case{44100, 1024, 256, 22050},
                 Case{48000, 1024, 256, 24000}, Case{96000, 2048, 512, 48000}, Case{1000, 64, 16, 500}}) {
    SeamFlux flux = SeamFlux::make(SampleRate{c.rate});
    EXPECT_EQ(flux.fft_length(), c.fft) << c.rate;
    EXPECT_EQ(flux.hop(), c.hop) << c.rate;
    EXPECT_EQ(flux.span(), c.span) << c.rate;
    ASSERT_EQ(flux.window().size(), c.fft);
    EXPECT_EQ(flux.window()[0], 0.0F);                // periodic Hann: starts at 0
    EXPECT_FLOAT_EQ(flux.window()[c.fft / 2], 1.0F);  // peaks in the middle
    EXPECT_NEAR(flux.window()[1], flux.window()[c.fft - 1], 1e-6F);
  }
}

TEST(SeamFlux, TooLittleAudioOrSilenceGivesZero) {
  SeamFlux flux = SeamFlux::make(SampleRate{48000});
  std::vector<float> noise(2000);
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> dist(-0.5F, 0.5F);
  for (float& x : noise) x = dist(gen);
  EXPECT_EQ(flux.ratio(noise, 1000), 0.0F);  // 4 frames: 3 flux values

  std::vector<float> silence(96000, 0.0F);
  EXPECT_EQ(flux.ratio(silence, 48000), 0.0F);
  EXPECT_EQ(flux.ratio({}, 0), 0.0F);
}

TEST(SeamFlux, RiseOverAFlatBaselineIsInfinite) {
  // Silence, then a steady level from the seam on: frames wholly on either
  // side have identical spectra, so only the frames across the seam rise.
  SeamFlux flux = SeamFlux::make(SampleRate{48000});
  std::vector<float> step(96000, 0.0F);
  for (std::size_t i = 48000; i < step.size(); ++i) step[i] = 0.5F;
  EXPECT_EQ(flux.ratio(step, 48000), std::numeric_limits<float>::infinity());
}

TEST(SeamFlux, EvenRiseEverywhereGivesOne) {
  // A tone whose period divides the hop, swelling linearly: every hop adds
  // the same spectrum, so every flux value is the same.
  SeamFlux flux = SeamFlux::make(SampleRate{8000});
  std::vector<float> swell(8000);
  for (std::size_t i = 0; i < swell.size(); ++i) {
    swell[i] = (1.0F + static_cast<float>(i) * 0.001F) * std::sin(2.0F * pi * static_cast<float>(i % 16) / 16.0F);
  }
  EXPECT_NEAR(flux.ratio(swell, 4000), 1.0F, 1e-3F);
}

TEST(SeamFlux, HardSpliceStandsOutMoreThanContinuousSpeechLikeSound) {
  // Two different voiced sounds in light room noise: played continuously
  // the seam is unremarkable; spliced hard (a jump in phase and pitch), the
  // seam has a broadband rise.
  const std::uint32_t rate = 48000;
  SeamFlux flux = SeamFlux::make(SampleRate{rate});
  std::mt19937 gen(3);
  std::normal_distribution<float> room(0.0F, 0.002F);
  std::vector<float> continuous(2 * rate);
  std::vector<float> spliced(2 * rate);
  for (std::size_t i = 0; i < continuous.size(); ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float voice = 0.4F * std::sin(2.0F * pi * 180.0F * t) + 0.2F * std::sin(2.0F * pi * 360.0F * t);
    continuous[i] = voice + room(gen);
    float other = 0.4F * std::sin(2.0F * pi * 230.0F * t + 1.3F) + 0.3F * std::sin(2.0F * pi * 1150.0F * t);
    spliced[i] = (i < rate ? voice : other) + room(gen);
  }
  float smooth = flux.ratio(continuous, rate);
  float hard = flux.ratio(spliced, rate);
  EXPECT_GT(hard, 2.0F * smooth);
  EXPECT_TRUE(std::isfinite(smooth));
}

TEST(SeamFlux, RendersMeasuredTogetherGiveEachOnesOwnRatio) {
  // Three renders sharing everything but a stretch around the seam, and one
  // of another length: measuring them together reuses the shared frames
  // but must give exactly what measuring each alone gives.
  const std::uint32_t rate = 48000;
  SeamFlux flux = SeamFlux::make(SampleRate{rate});
  std::mt19937 gen(11);
  std::normal_distribution<float> noise(0.0F, 0.05F);
  std::vector<float> base(2 * rate);
  for (float& x : base) x = noise(gen);
  std::vector<std::vector<float>> renders(4, base);
  for (std::size_t i = rate - 300; i < rate + 300; ++i) renders[1][i] *= 0.2F;
  for (std::size_t i = rate - 1200; i < rate + 1200; ++i) renders[2][i] = 0.0F;
  renders[3].resize(rate + 20000);
  const std::vector<std::span<const float>> views(renders.begin(), renders.end());

  const std::vector<float> together = flux.ratios(views, rate);
  ASSERT_EQ(together.size(), renders.size());
  for (std::size_t r = 0; r < renders.size(); ++r) {
    EXPECT_EQ(together[r], flux.ratio(renders[r], rate)) << r;
  }
  EXPECT_NE(together[0], together[2]);
}

}  // namespace
}  // namespace dravenil::core
