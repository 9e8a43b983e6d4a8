#include "dravenil-audio/true_peak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace dravenil::audio {
namespace {

TEST(TruePeak, TapsHaveTheirKnownValues) {
  const auto taps = Detector::fractional_taps();
  EXPECT_NEAR(taps[1][7], 0.629844, 1e-6);
  EXPECT_NEAR(taps[1][8], 0.629844, 1e-6);
  EXPECT_NEAR(taps[0][7], 0.898154, 1e-6);
  EXPECT_NEAR(taps[0][8], 0.292735, 1e-6);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_NEAR(taps[2][i], taps[0][15 - i], 1e-15) << i;  // three quarters = quarter reversed
    EXPECT_NEAR(taps[1][i], taps[1][15 - i], 1e-15) << i;  // the half phase is symmetric
  }
  for (const auto& phase : taps) {
    double sum = 0;
    for (double t : phase) sum += t;
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
  // Normalisation only scales each phase.
  const auto proto = Detector::prototype_taps();
  EXPECT_NEAR(taps[0][3] / taps[0][4], proto[0][3] / proto[0][4], 1e-12);
}

TEST(TruePeak, ConstantSignalKeepsItsLevel) {
  Detector d;
  float out = 0;
  for (int i = 0; i < 16; ++i) out = d.push(0.5f);
  EXPECT_NEAR(out, 0.5f, 1e-6f);
}

TEST(TruePeak, AnImpulseIsExactOnTheEighthPushAfterIt) {
  Detector d;
  std::vector<float> out;
  out.push_back(d.push(1.0f));
  for (int i = 0; i < 16; ++i) out.push_back(d.push(0.0f));
  EXPECT_EQ(out[8], 1.0f);
  float others = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i != 8) others = std::max(others, out[i]);
  }
  EXPECT_NEAR(others, 0.898154f, 1e-5f);
}

TEST(TruePeak, SilenceBeforeTheStreamKeepsFirstOutputsLow) {
  Detector d;
  for (int i = 0; i < 8; ++i) EXPECT_LT(d.push(1.0f), 1.0f) << "push " << i;
  EXPECT_GE(d.push(1.0f), 1.0f);  // the first sample reaches window position 7
}

TEST(TruePeak, NaNNeverWinsOverANumber) {
  Detector d;
  for (int i = 0; i < 20; ++i) d.push(0.25f);
  const float out = d.push(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(std::isnan(out));
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(std::isnan(d.push(0.25f)));
}

TEST(TruePeak, AlternatingFullScaleGivesOneFromPositionSeven) {
  Detector d;
  std::vector<float> out;
  for (int i = 0; i < 32; ++i) out.push_back(d.push(i % 2 == 0 ? 1.0f : -1.0f));
  for (std::size_t i = 8; i < out.size(); ++i) EXPECT_NEAR(out[i], 1.0f, 1e-6f) << i;
}

}  // namespace
}  // namespace dravenil::audio
