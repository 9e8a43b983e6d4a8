#include "dravenil-audio/preview_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace dravenil::audio {
namespace {

std::vector<float> run(PreviewLimiter& limiter, const std::vector<float>& input, std::size_t block = 512) {
  std::vector<float> out;
  std::vector<float> buffer(block);
  for (std::size_t at = 0; at < input.size(); at += block) {
    const std::size_t n = std::min(block, input.size() - at);
    EXPECT_TRUE(limiter.render(std::span(input).subspan(at, n), std::span(buffer).first(n)).has_value());
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
  }
  std::vector<float> tail(limiter.latency());
  const auto flushed = limiter.finish(tail);
  out.insert(out.end(), tail.begin(), tail.begin() + static_cast<long>(flushed));
  return out;
}

PreviewLimiter make(std::uint32_t rate = 48000, float ceiling = -1.11f, float gain = 0.0f,
                    std::uint64_t max_block = 4096) {
  auto limiter = PreviewLimiter::make(rate, max_block, ceiling, gain);
  EXPECT_TRUE(limiter.has_value());
  return std::move(*limiter);
}

TEST(PreviewSettings, RefusesValuesOutsideTheirRanges) {
  struct Case {
    std::uint32_t rate;
    float gain, ceiling;
    std::optional<PreviewError> error;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {48000, 0, -2, std::nullopt},
      {32000, 0, -2, PreviewError::UnsupportedRate},
      {32000, 99, 5, PreviewError::UnsupportedRate},  // the rate is checked first
      {44100, 40, -2, std::nullopt},
      {44100, -40, -2, std::nullopt},
      {44100, 40.5f, -2, PreviewError::Gain},
      {44100, nan, -2, PreviewError::Gain},
      {44100, 99, 5, PreviewError::Gain},  // then the gain
      {44100, 0, -1.11f, std::nullopt},
      {44100, 0, -1.1f, PreviewError::Ceiling},
      {44100, 0, -1.0f, PreviewError::Ceiling},
      {44100, 0, nan, PreviewError::Ceiling},
  };
  for (const Case& c : cases) {
    const auto s = PreviewSettings::make(c.rate, c.gain, c.ceiling);
    if (c.error) {
      ASSERT_FALSE(s.has_value()) << c.rate << " " << c.gain << " " << c.ceiling;
      EXPECT_EQ(s.error(), *c.error) << c.rate << " " << c.gain << " " << c.ceiling;
    } else {
      EXPECT_TRUE(s.has_value()) << c.rate << " " << c.gain << " " << c.ceiling;
    }
  }
  EXPECT_EQ(to_string(PreviewError::SliceShape), "SliceShape");
}

TEST(PreviewLimiter, LatencyIsFiveMillisecondsAndSixteenSamples) {
  EXPECT_EQ(PreviewLimiter::make(48000, 0, -2, 0).error(), PreviewError::SliceShape);
  struct Case {
    std::uint32_t rate;
    std::uint64_t latency;
  };
  for (const Case& c :
       {Case{11025, 71}, Case{16000, 96}, Case{22050, 126}, Case{44100, 237}, Case{48000, 256}, Case{96000, 496}}) {
    EXPECT_EQ(make(c.rate).latency(), c.latency) << c.rate;
  }
}

TEST(PreviewLimiter, QuietSignalPassesDelayedAndUnchanged) {
  auto limiter = make();
  std::vector<float> input(5000);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
  const auto out = run(limiter, input, 700);
  ASSERT_EQ(out.size(), input.size() + limiter.latency());
  for (std::size_t i = 0; i < limiter.latency(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (std::size_t i = 0; i < input.size(); ++i) ASSERT_EQ(out[i + limiter.latency()], input[i]) << i;
}

TEST(PreviewLimiter, AFullScaleSampleIsHeldUnderTheCeilingAndReleased) {
  auto limiter = make();
  std::vector<float> input(48000, 0.1f);
  input[10000] = 1.0f;
  const auto out = run(limiter, input);
  const float ceiling = std::pow(10.0f, -1.11f / 20.0f);
  const std::size_t at = 10000 + limiter.latency();
  EXPECT_LE(out[at], ceiling * 1.0001f);
  EXPECT_GT(out[at], 0.8f);
  // The quiet signal around it is turned down with it, then recovers with the
  // 75 ms release: after 10 time constants it is back within 0.01 dB.
  EXPECT_LT(out[at + 1], 0.1f);
  const std::size_t later = at + 8 + 10 * 3600;
  EXPECT_NEAR(out[later], 0.1f, 0.1f * 0.0012f);
  EXPECT_LT(out[at + 8 + 3600], out[later]);
}

TEST(PreviewLimiter, LoudMaterialStaysUnderTheCeilingInTruePeak) {
  auto limiter = make(44100, -3.0f, 6.0f);
  std::vector<float> input(44100);
  for (std::size_t i = 0; i < input.size(); ++i) {
    input[i] = 0.9f * std::sin(2.0f * std::numbers::pi_v<float> * 997.0f * static_cast<float>(i) / 44100.0f);
  }
  const auto out = run(limiter, input);
  Detector check;
  float worst = 0;
  for (float v : out) worst = std::max(worst, check.push(v));
  EXPECT_LE(20.0f * std::log10(worst), -3.0f + 0.05f);
}

TEST(PreviewLimiter, BadBlocksAreRefusedWithoutChangingAnything) {
  auto limiter = make(48000, -2.0f, 0.0f, 64);
  auto fresh = make(48000, -2.0f, 0.0f, 64);
  std::vector<float> big(65, 0.5f), out(65);
  EXPECT_EQ(limiter.render(big, out).error(), PreviewError::SliceShape);
  EXPECT_EQ(limiter.render(std::span(big).first(10), std::span(out).first(9)).error(), PreviewError::SliceShape);
  EXPECT_EQ(limiter.render({}, {}).error(), PreviewError::SliceShape);
  std::vector<float> input(3000);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = std::sin(0.3f * static_cast<float>(i));
  EXPECT_EQ(run(limiter, input, 64), run(fresh, input, 64));
  EXPECT_EQ(limiter.render(std::span(big).first(4), std::span(out).first(4)).error(), PreviewError::Finished);
}

TEST(PreviewLimiter, FinishFlushesTheTailOnce) {
  auto limiter = make(16000);
  std::vector<float> input(1000), out(1000);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = 0.0005f * static_cast<float>(i);
  ASSERT_TRUE(limiter.render(input, out).has_value());
  std::vector<float> tail(500, -1.0f);
  ASSERT_EQ(limiter.finish(std::span(tail).first(40)), 40u);
  ASSERT_EQ(limiter.finish(tail), limiter.latency() - 40);
  EXPECT_EQ(tail[limiter.latency() - 41], input.back());
  EXPECT_EQ(limiter.finish(tail), 0u);

  auto empty = make(16000);
  EXPECT_EQ(empty.finish({}), 0u);
  EXPECT_TRUE(empty.finished());
}

TEST(PreviewLimiter, NonFiniteInputBecomesSilenceWithoutDisturbingTheGain) {
  auto limiter = make();
  std::vector<float> input(2000, 0.2f);
  input[500] = std::numeric_limits<float>::infinity();
  input[501] = std::numeric_limits<float>::quiet_NaN();
  const auto out = run(limiter, input);
  EXPECT_EQ(out[500 + limiter.latency()], 0.0f);
  EXPECT_EQ(out[501 + limiter.latency()], 0.0f);
  EXPECT_EQ(out[502 + limiter.latency()], 0.2f);
  EXPECT_EQ(out[499 + limiter.latency()], 0.2f);
}

TEST(FixedMin, KeepsTheMinimumOfTheWindow) {
  FixedMin m(2);
  EXPECT_EQ(m.push(0, -1.0), -1.0);
  EXPECT_EQ(m.push(1, -3.0), -3.0);
  EXPECT_EQ(m.push(2, -2.0), -3.0);
  EXPECT_EQ(m.push(3, 0.0), -3.0);
  EXPECT_EQ(m.push(4, 5.0), -2.0);  // index 1 left the window
  EXPECT_EQ(m.push(5, std::numeric_limits<double>::quiet_NaN()), 0.0);
}

}  // namespace
}  // namespace dravenil::audio
