#include "dravenil-intelligence/resample/to_16k.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace dravenil::intelligence::resample {
namespace {

std::vector<float> sine(std::uint32_t rate, std::uint64_t frames, double hertz) {
  std::vector<float> out(frames);
  for (std::uint64_t i = 0; i < frames; ++i)
    out[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hertz * static_cast<double>(i) / rate));
  return out;
}

// Feeds `input` in pieces of `piece` samples and finishes.
std::vector<float> converted(std::uint32_t rate, const std::vector<float>& input, std::size_t piece) {
  auto to16k = To16k::make(rate, input.size());
  EXPECT_TRUE(to16k.has_value());
  for (std::size_t at = 0; at < input.size(); at += piece) {
    const std::size_t n = std::min(piece, input.size() - at);
    EXPECT_TRUE(to16k->push(std::span<const float>(input.data() + at, n)).has_value());
  }
  auto out = std::move(*to16k).finish();
  EXPECT_TRUE(out.has_value());
  return out.value_or(std::vector<float>{});
}

TEST(To16k, ExpectedLengthIsTheRoundedExactLength) {
  struct Case {
    std::uint32_t rate;
    std::uint64_t frames;
    std::uint64_t expected;
  };
  for (const Case& c : {Case{48000, 48000, 16000}, Case{44100, 44100, 16000}, Case{44100, 1, 0}, Case{44100, 2, 1},
                        Case{16000, 7, 7}, Case{8000, 3, 6}, Case{48000, 0, 0}}) {
    auto to16k = To16k::streaming(c.rate, c.frames);
    ASSERT_TRUE(to16k.has_value()) << c.rate;
    EXPECT_EQ(to16k->expected(), c.expected) << c.rate << " " << c.frames;
  }
}

TEST(To16k, RefusesRateZeroAndLengthsPast64Bits) {
  EXPECT_FALSE(To16k::streaming(0, 10).has_value());
  EXPECT_FALSE(To16k::streaming(8000, UINT64_MAX).has_value());
  EXPECT_TRUE(To16k::streaming(16000, UINT64_MAX).has_value());
}

TEST(To16k, SixteenKilohertzIsCopiedAndNeverPastExpected) {
  auto to16k = To16k::make(16000, 5);
  ASSERT_TRUE(to16k.has_value());
  const std::vector<float> first{1, 2, 3};
  const std::vector<float> second{4, 5, 6, 7};
  ASSERT_TRUE(to16k->push(first).has_value());
  ASSERT_TRUE(to16k->push(second).has_value());
  EXPECT_EQ(std::move(*to16k).finish().value(), (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST(To16k, AnyLengthYieldsExactlyExpectedSamples) {
  for (const std::uint32_t rate : {48000u, 44100u, 22050u, 8000u}) {
    for (const std::uint64_t frames : {1ull, 1023ull, 1024ull, 1025ull, 5000ull, 48013ull}) {
      const auto input = sine(rate, frames, 440.0);
      const auto out = converted(rate, input, 777);
      EXPECT_EQ(out.size(), To16k::streaming(rate, frames)->expected()) << rate << " " << frames;
    }
  }
}

TEST(To16k, PieceSizesDoNotChangeTheOutput) {
  const auto input = sine(48000, 30000, 300.0);
  EXPECT_EQ(converted(48000, input, 1), converted(48000, input, 30000));
  EXPECT_EQ(converted(48000, input, 1024), converted(48000, input, 333));
}

// The converter's latency is kept: a click at input frame 0 peaks about 128
// input frames (≈ 43 output samples at 48 kHz) later.
TEST(To16k, OutputKeepsHalfTheFilterAsLatency) {
  std::vector<float> input(4800, 0.0f);
  input[0] = 1.0f;
  const auto out = converted(48000, input, 4800);
  const auto peak = std::max_element(out.begin(), out.end()) - out.begin();
  EXPECT_NEAR(static_cast<double>(peak), 128.0 / 3.0, 1.0);
}

TEST(To16k, ToneKeepsItsLevel) {
  const auto out = converted(48000, sine(48000, 48000, 1000.0), 4096);
  double energy = 0.0;
  for (std::size_t i = 2000; i < 14000; ++i) energy += static_cast<double>(out[i]) * out[i];
  EXPECT_NEAR(std::sqrt(energy / 12000.0), 0.5 / std::numbers::sqrt2, 0.01);
}

TEST(To16k, TakenOutputAddsUpToExpected) {
  auto to16k = To16k::streaming(44100, 100000);
  ASSERT_TRUE(to16k.has_value());
  const auto input = sine(44100, 100000, 200.0);
  std::size_t total = 0;
  for (std::size_t at = 0; at < input.size(); at += 44100) {
    const std::size_t n = std::min<std::size_t>(44100, input.size() - at);
    ASSERT_TRUE(to16k->push(std::span<const float>(input.data() + at, n)).has_value());
    total += to16k->take_output().size();
  }
  total += std::move(*to16k).finish()->size();
  EXPECT_EQ(total, 36281u);
}

}  // namespace
}  // namespace dravenil::intelligence::resample
