#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "dravenil-export/resample.h"

namespace dravenil::exporting::resample {
namespace {

std::vector<float> tone(double hz, double rate, std::size_t frames, double amplitude) {
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  }
  return out;
}

// Everything the resampler gives for `input` pushed in slices of `slice`
// frames (the last one shorter), then an empty push as the pipeline's last
// pass makes, then the flush.
std::vector<float> convert(std::uint32_t from, std::uint32_t to, const std::vector<float>& input, std::size_t slice) {
  auto resampler = Resampler::make(from, to);
  EXPECT_TRUE(resampler);
  if (!resampler) return {};
  std::vector<float> out;
  for (std::size_t at = 0; at < input.size(); at += slice) {
    const auto n = std::min(slice, input.size() - at);
    EXPECT_TRUE(resampler->push(std::span<const float>(input).subspan(at, n), out));
  }
  EXPECT_TRUE(resampler->push({}, out));
  EXPECT_TRUE(resampler->finish(out));
  EXPECT_EQ(resampler->total_in(), input.size());
  EXPECT_EQ(resampler->produced(), out.size());
  return out;
}

TEST(Resampler, GivesExactlyTheConvertedLengthWhateverTheSlices) {
  struct Case {
    std::uint32_t from;
    std::uint32_t to;
    std::size_t frames;
    std::size_t expected;
  };
  const Case cases[] = {
      {48000, 44100, 48000, 44100}, {44100, 48000, 44100, 48000}, {44100, 48000, 1, 1},  // 1.088 frames
      {48000, 44100, 3, 3},                                                              // 2.75625 frames, half up
      {48000, 44100, 0, 0},         {48000, 48000, 12345, 12345}, {16000, 48000, 1023, 3069},
      {48000, 16000, 10001, 3334},
  };
  for (const auto& c : cases) {
    for (const std::size_t slice : {std::size_t{1}, std::size_t{7}, std::size_t{1000}, std::size_t{1024},
                                    std::size_t{5000}, std::max<std::size_t>(c.frames, 1)}) {
      SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << ", " << c.frames << " frames in slices of "
                                      << slice);
      if (c.frames > 5000 && slice == 1) continue;
      EXPECT_EQ(convert(c.from, c.to, std::vector<float>(c.frames, 0.1f), slice).size(), c.expected);
    }
  }
}

TEST(Resampler, HoldsShortInputUntilTheFlush) {
  auto resampler = Resampler::make(48000, 44100);
  ASSERT_TRUE(resampler);
  std::vector<float> out;
  const auto input = tone(440.0, 48000.0, 1023, 0.5);
  ASSERT_TRUE(resampler->push(input, out));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(resampler->finish(out));
  EXPECT_EQ(out.size(), 940u);  // 1023 × 44100 / 48000 = 939.88
}

// A tone keeps its frequency and level, and output frame k is taken within
// one input frame of input time k / ratio. The output is fitted with a sine
// and cosine at the tone's frequency over the middle, away from both ends
// where the filter runs into silence: the fit gives level and timing, and
// what the fit leaves over would show any other frequency.
TEST(Resampler, ATonePassesAtItsFrequencyLevelAndTime) {
  struct Case {
    std::uint32_t from;
    std::uint32_t to;
    double hz;
  };
  for (const auto& c : {Case{48000, 44100, 1000.0}, Case{44100, 48000, 1000.0}, Case{16000, 48000, 7000.0},
                        Case{48000, 44100, 19000.0}, Case{48000, 48000, 3000.0}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.hz << " Hz");
    const auto out = convert(c.from, c.to, tone(c.hz, c.from, 2 * c.from, 0.5), 777);
    ASSERT_EQ(out.size(), 2u * c.to);
    const std::size_t first = c.to / 4;
    const std::size_t last = out.size() - c.to / 4;
    const double w = 2.0 * std::numbers::pi * c.hz / c.to;
    double s = 0.0;
    double co = 0.0;
    for (std::size_t k = first; k < last; ++k) {
      s += out[k] * std::sin(w * static_cast<double>(k));
      co += out[k] * std::cos(w * static_cast<double>(k));
    }
    const double n = static_cast<double>(last - first);
    const double amplitude = 2.0 * std::hypot(s, co) / n;
    const double phase = std::atan2(co, s);
    EXPECT_NEAR(20.0 * std::log10(amplitude / 0.5), 0.0, 0.02);
    const double lead_in_input_frames = phase / (2.0 * std::numbers::pi * c.hz) * c.from;
    EXPECT_LT(std::abs(lead_in_input_frames), 1.0);

    double residual = 0.0;
    for (std::size_t k = first; k < last; ++k) {
      const double fitted = amplitude * std::sin(w * static_cast<double>(k) + phase);
      residual = std::max(residual, std::abs(out[k] - fitted));
    }
    EXPECT_LT(20.0 * std::log10(residual / 0.5), -60.0);
  }
}

// Down-sampling filters below the new Nyquist frequency, so a tone above it
// is gone rather than folded back; up-sampling keeps the input's whole band.
TEST(Resampler, DownSamplingRemovesWhatTheNewRateCannotHold) {
  const auto out = convert(48000, 16000, tone(10000.0, 48000.0, 48000, 0.5), 4096);
  ASSERT_EQ(out.size(), 16000u);
  double peak = 0.0;
  for (std::size_t k = 4000; k < 12000; ++k) peak = std::max(peak, std::abs(static_cast<double>(out[k])));
  EXPECT_LT(20.0 * std::log10(peak / 0.5), -60.0);
}

TEST(Resampler, RefusesRatiosTheConverterCannotRun) {
  const core::EngineError refused = core::EngineError::InvalidSetting{core::SettingName::output_rate};
  struct Case {
    std::uint32_t from;
    std::uint32_t to;
  };
  for (const auto& c : {Case{48000, 0}, Case{0, 48000}, Case{1000, 1'000'000}}) {
    const auto resampler = Resampler::make(c.from, c.to);
    ASSERT_FALSE(resampler) << c.from << " -> " << c.to;
    EXPECT_EQ(resampler.error(), refused);
  }
}

}  // namespace
}  // namespace dravenil::exporting::resample
