#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "edl/block_rms.h"
#include "edl/seam_flux_lists.h"
#include "quiet_nan.h"

namespace dravenil::core {

using namespace edl;
namespace {

using testing::nan;

constexpr float inf = std::numeric_limits<float>::infinity();

TEST(SpectrumMagnitudes, HalfTheBinsAndNoOverflow) {
  std::vector<std::complex<float>> spectrum(8, {3.0F, 4.0F});
  spectrum[1] = {1.8e38F, 2.4e38F};  // squaring would overflow
  const auto magnitudes = spectrum_magnitudes(spectrum, spectrum.size());
  ASSERT_EQ(magnitudes.size(), 4U);
  EXPECT_FLOAT_EQ(magnitudes[0], 5.0F);
  EXPECT_FLOAT_EQ(magnitudes[1], 3e38F);

  EXPECT_EQ(spectrum_magnitudes(spectrum, 7).size(), 3U);   // N/2 rounds down
  EXPECT_EQ(spectrum_magnitudes(spectrum, 64).size(), 8U);  // no more than it holds
  EXPECT_TRUE(spectrum_magnitudes({}, 64).empty());
}

// The paired path must give each bin exactly what the C library's hypotf
// gives, the scalar tail of an odd count too.
TEST(SpectrumMagnitudes, EveryBinIsTheLibraryHypotenuse) {
  const float big = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const std::vector<std::complex<float>> spectrum{
      {3.0F, 4.0F},     {-0.0F, 0.0F}, {big, big},   {tiny, -tiny}, {inf, nan},      {nan, -inf},   {nan, 1.0F},
      {1e-20F, 3e-20F}, {-inf, 2.0F},  {0.1F, 0.7F}, {1.0F, nan},   {-5e37F, 7e37F}, {1.5F, -2.5F},
  };
  for (std::size_t count = 1; count <= spectrum.size(); ++count) {
    std::vector<float> magnitudes(count);
    bin_magnitudes(reinterpret_cast<const float*>(spectrum.data()), magnitudes);
    for (std::size_t b = 0; b < count; ++b) {
      const float expected = std::hypot(spectrum[b].real(), spectrum[b].imag());
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(magnitudes[b])) << "bin " << b << " of " << count;
      } else {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(magnitudes[b]), std::bit_cast<std::uint32_t>(expected))
            << "bin " << b << " of " << count;
      }
    }
  }
}

TEST(FluxBaseline, LeavesOutTheSeamAndTwoNeighboursEachSide) {
  // Values equal to their index, reversed so the sort is visible.
  std::vector<float> flux;
  for (int i = 9; i >= 0; --i) flux.push_back(static_cast<float>(i));
  struct Case {
    std::size_t seam;
    std::vector<float> expected;
  };
  for (const Case& c : {Case{0, {0, 1, 2, 3, 4, 5, 6}},  // indices 3..9
                        Case{5, {0, 1, 7, 8, 9}},        // indices 0, 1, 2, 8, 9
                        Case{9, {3, 4, 5, 6, 7, 8, 9}}, Case{40, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}}) {
    EXPECT_EQ(flux_baseline(flux, c.seam), c.expected) << "seam " << c.seam;
  }
}

TEST(FluxBaseline, SortsByTotalOrder) {
  const float neg_nan = -nan;
  const std::vector<float> flux{1.0F, 0.0F, 0.0F, 0.0F, 0.0F, nan, 2.0F, -0.0F, neg_nan, -inf, 0.0F, inf, -3.0F};
  // Seam at 2 drops indices 0..4.
  const auto baseline = flux_baseline(flux, 2);
  ASSERT_EQ(baseline.size(), 8U);
  std::vector<std::uint32_t> keys;
  for (float v : baseline) keys.push_back(std::bit_cast<std::uint32_t>(v));
  const std::vector<float> expected{neg_nan, -inf, -3.0F, -0.0F, 0.0F, 2.0F, inf, nan};
  std::vector<std::uint32_t> expected_keys;
  for (float v : expected) expected_keys.push_back(std::bit_cast<std::uint32_t>(v));
  EXPECT_EQ(keys, expected_keys);
}

TEST(BlockRms, OneLevelPerBlockAndTheRemainderByItsOwnCount) {
  std::vector<float> samples(25, 1.0F);
  for (std::size_t i = 20; i < 25; ++i) samples[i] = 2.0F;
  const auto levels = block_rms(samples, 10);
  ASSERT_EQ(levels.size(), 3U);
  EXPECT_FLOAT_EQ(levels[0], 1.0F);
  EXPECT_FLOAT_EQ(levels[2], 2.0F);  // 5 × 4 / 5, not / 10

  EXPECT_EQ(block_rms(samples, 5).size(), 5U);
  EXPECT_EQ(block_rms(samples, 100).size(), 1U);
  EXPECT_TRUE(block_rms({}, 10).empty());
  EXPECT_EQ(block_rms(samples, 0).size(), 25U);  // a block of 0 is taken as 1

  const std::vector<float> mixed{3.0F, -4.0F};
  EXPECT_FLOAT_EQ(block_rms(mixed, 2)[0], std::sqrt(12.5F));
  const std::vector<float> silent{0.0F, -0.0F};
  EXPECT_EQ(block_rms(silent, 2)[0], 0.0F);
}

}  // namespace
}  // namespace dravenil::core
