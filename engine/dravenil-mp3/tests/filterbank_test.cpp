#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "dravenil-mp3/codec/encode/antialias.h"
#include "dravenil-mp3/codec/encode/filterbank.h"
#include "dravenil-mp3/codec/encode/mdct.h"
#include "dravenil-mp3/codec/encode/stereo.h"
#include "dravenil-mp3/codec/encode/window_switching.h"

namespace {

namespace filterbank = dravenil::mp3::codec::encode::filterbank;
namespace mdct = dravenil::mp3::codec::encode::mdct;
namespace antialias = dravenil::mp3::codec::encode::antialias;
namespace stereo = dravenil::mp3::codec::encode::stereo;
namespace window_switching = dravenil::mp3::codec::encode::window_switching;
using dravenil::mp3::codec::frame::BlockType;

constexpr double pi = std::numbers::pi;

std::vector<float> test_signal(int kind, std::size_t n) {
  std::vector<float> x(n, 0.0f);
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  for (std::size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0:
        x[i] = i == 700 ? 1.0f : 0.0f;
        break;
      case 1:
        x[i] = float(0.6 * std::sin(2 * pi * 1234.5 * i / 44100.0));
        break;
      default:
        x[i] = noise(rng);
        break;
    }
  }
  return x;
}

// S[k] at each slot straight from the definition, in double.
TEST(FilterbankTest, MatchesTheDirectFormula) {
  const auto& c = filterbank::window();
  for (int kind = 0; kind < 3; ++kind) {
    const auto x = test_signal(kind, 3 * 576);
    filterbank::History history{};
    for (std::size_t granule = 0; granule < 3; ++granule) {
      const auto out = filterbank::analyze(std::span(x).subspan(576 * granule, 576), history);
      for (std::size_t slot = 0; slot < 18; ++slot) {
        const std::ptrdiff_t newest = std::ptrdiff_t(576 * granule + 32 * slot + 31);
        double peak = 1e-9;
        std::array<double, 32> expected{};
        for (std::size_t k = 0; k < 32; ++k) {
          double s = 0;
          for (std::size_t i = 0; i < 64; ++i) {
            double y = 0;
            for (std::size_t j = 0; j < 8; ++j) {
              const std::ptrdiff_t t = newest - std::ptrdiff_t(i + 64 * j);
              if (t >= 0) y += double(c[i + 64 * j]) * x[std::size_t(t)];
            }
            s += std::cos((2.0 * k + 1) * (double(i) - 16) * pi / 64) * y;
          }
          expected[k] = s;
          peak = std::max(peak, std::abs(s));
        }
        for (std::size_t k = 0; k < 32; ++k) {
          ASSERT_NEAR(out[18 * k + slot], expected[k], 1e-5 * peak) << kind << " " << granule << " " << slot;
        }
      }
    }
  }
}

TEST(FilterbankTest, ShortInputLeavesEverythingAlone) {
  filterbank::History history{};
  history[3] = 0.25f;
  const std::vector<float> input(575, 1.0f);
  const auto out = filterbank::analyze(input, history);
  for (const float v : out) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(history[3], 0.25f);
  EXPECT_EQ(history[0], 0.0f);
}

// The analysis window with the standard's synthesis filterbank gives back
// the input, delayed: a mistyped window coefficient would not.
TEST(FilterbankTest, StandardSynthesisReconstructsTheInput) {
  const auto& c = filterbank::window();
  EXPECT_FLOAT_EQ(c[1] * 32 * 65536, -1.0f);
  EXPECT_FLOAT_EQ(c[256] * 32 * 65536, 75038.0f);
  EXPECT_FLOAT_EQ(c[511] * 32 * 65536, 1.0f);
  EXPECT_FLOAT_EQ(c[448] * 32 * 65536, 213.0f);

  const auto x = test_signal(2, 8 * 576);
  filterbank::History history{};
  std::vector<double> v(1024, 0.0);
  std::vector<double> out;
  for (std::size_t granule = 0; granule < 8; ++granule) {
    const auto bands = filterbank::analyze(std::span(x).subspan(576 * granule, 576), history);
    for (std::size_t slot = 0; slot < 18; ++slot) {
      for (std::size_t i = 1023; i >= 64; --i) v[i] = v[i - 64];
      for (std::size_t i = 0; i < 64; ++i) {
        double sum = 0;
        for (std::size_t k = 0; k < 32; ++k)
          sum += std::cos((16.0 + i) * (2.0 * k + 1) * pi / 64) * bands[18 * k + slot];
        v[i] = sum;
      }
      std::array<double, 512> u{};
      for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t j = 0; j < 32; ++j) {
          u[64 * i + j] = v[128 * i + j];
          u[64 * i + 32 + j] = v[128 * i + 96 + j];
        }
      }
      for (std::size_t j = 0; j < 32; ++j) {
        double sum = 0;
        for (std::size_t i = 0; i < 16; ++i) sum += u[j + 32 * i] * c[j + 32 * i] * 32.0;
        out.push_back(sum);
      }
    }
  }
  // The filterbank pair delays by 481 samples.
  constexpr std::size_t delay = 481;
  double error = 0;
  double energy = 0;
  for (std::size_t i = 1000; i < out.size(); ++i) {
    error += (out[i] - x[i - delay]) * (out[i] - x[i - delay]);
    energy += double(x[i - delay]) * x[i - delay];
  }
  EXPECT_LT(10 * std::log10(error / energy), -70.0);
}

// X[k] = 4/N · Σ z[i]·cos(π/(2N)·(2i + 1 + N/2)·(2k + 1)), evaluated directly.
std::vector<double> direct_mdct(const std::vector<double>& z) {
  const std::size_t n = z.size();
  std::vector<double> out(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
      sum += z[i] * std::cos(pi / (2.0 * n) * (2.0 * i + 1 + n / 2.0) * (2.0 * k + 1));
    out[k] = 4.0 / double(n) * sum;
  }
  return out;
}

double window_at(BlockType type, std::size_t i) {
  const auto sine = [](double n, double j) { return std::sin(pi / n * (j + 0.5)); };
  switch (type) {
    case BlockType::normal:
      return sine(36, double(i));
    case BlockType::start:
      return i < 18 ? sine(36, double(i)) : i < 24 ? 1 : i < 30 ? sine(12, double(i) - 18) : 0;
    case BlockType::stop:
      return i < 6 ? 0 : i < 12 ? sine(12, double(i) - 6) : i < 18 ? 1 : sine(36, double(i));
    default:
      return 0;
  }
}

TEST(MdctTest, MatchesTheDirectFormulaForEveryBlockType) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  const BlockType sequence[] = {BlockType::normal, BlockType::start, BlockType::short_, BlockType::stop};
  mdct::Overlap overlap{};
  std::array<float, 576> previous{};
  for (const BlockType type : sequence) {
    std::array<float, 576> subbands;
    for (auto& v : subbands) v = d(rng);
    const auto lines = mdct::forward(subbands, type, overlap);
    for (std::size_t sb = 0; sb < 32; ++sb) {
      std::vector<double> x(36);
      for (std::size_t i = 0; i < 18; ++i) {
        const double invert = (sb % 2 == 1 && i % 2 == 1) ? -1.0 : 1.0;
        x[i] = invert * previous[18 * sb + i];
        x[18 + i] = invert * subbands[18 * sb + i];
      }
      if (type == BlockType::short_) {
        for (std::size_t w = 0; w < 3; ++w) {
          std::vector<double> z(12);
          for (std::size_t i = 0; i < 12; ++i) z[i] = x[6 + 6 * w + i] * std::sin(pi / 12 * (i + 0.5));
          const auto expected = direct_mdct(z);
          for (std::size_t k = 0; k < 6; ++k) ASSERT_NEAR(lines[18 * sb + 3 * k + w], expected[k], 1e-5);
        }
      } else {
        std::vector<double> z(36);
        for (std::size_t i = 0; i < 36; ++i) z[i] = x[i] * window_at(type, i);
        const auto expected = direct_mdct(z);
        for (std::size_t k = 0; k < 18; ++k) ASSERT_NEAR(lines[18 * sb + k], expected[k], 1e-5);
      }
    }
    previous = subbands;
  }
}

// Inverse MDCT with the same windows and overlap-add, as a decoder does:
// window switching must cancel the time aliasing across block types.
TEST(MdctTest, DecoderOverlapAddRestoresTheSubbandSamples) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  const BlockType sequence[] = {BlockType::normal, BlockType::start,  BlockType::short_, BlockType::short_,
                                BlockType::stop,   BlockType::normal, BlockType::normal};
  const auto& k = mdct::kernels();
  mdct::Overlap overlap{};
  std::vector<std::array<float, 576>> inputs;
  std::array<double, 576> carry{};
  for (std::size_t g = 0; g < std::size(sequence); ++g) {
    std::array<float, 576> subbands;
    for (auto& v : subbands) v = d(rng);
    inputs.push_back(subbands);
    const auto lines = mdct::forward(subbands, sequence[g], overlap);
    for (std::size_t sb = 0; sb < 32; ++sb) {
      std::array<double, 36> y{};
      if (sequence[g] == BlockType::short_) {
        for (std::size_t w = 0; w < 3; ++w) {
          for (std::size_t i = 0; i < 12; ++i) {
            double sum = 0;
            for (std::size_t j = 0; j < 6; ++j) sum += lines[18 * sb + 3 * j + w] * double(k.short_kernel[i][j]);
            y[6 + 6 * w + i] += sum * k.short_window[i];
          }
        }
      } else {
        for (std::size_t i = 0; i < 36; ++i) {
          double sum = 0;
          for (std::size_t j = 0; j < 18; ++j) sum += lines[18 * sb + j] * double(k.long_kernel[i][j]);
          y[i] = sum * k.windows[static_cast<std::size_t>(sequence[g])][i];
        }
      }
      if (g > 0) {
        for (std::size_t i = 0; i < 18; ++i) {
          const double restored = carry[18 * sb + i] + y[i];
          const double invert = (sb % 2 == 1 && i % 2 == 1) ? -1.0 : 1.0;
          ASSERT_NEAR(restored, invert * inputs[g - 1][18 * sb + i], 1e-5) << g << " " << sb << " " << i;
        }
      }
      for (std::size_t i = 0; i < 18; ++i) carry[18 * sb + i] = y[18 + i];
    }
  }
}

TEST(AntialiasTest, DecoderButterfliesRestoreTheLines) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::array<float, 576> original;
  for (auto& v : original) v = d(rng);
  const auto& w = antialias::weights();
  EXPECT_NEAR(w.cs[0], 1 / std::sqrt(1.36), 1e-7);
  EXPECT_NEAR(w.ca[7], -0.0037 / std::sqrt(1 + 0.0037 * 0.0037), 1e-9);

  auto lines = original;
  antialias::expand(BlockType::normal, false, false, lines);
  EXPECT_NE(lines, original);
  for (std::size_t b = 1; b < 32; ++b) {
    for (std::size_t k = 0; k < 8; ++k) {
      float& lo = lines[18 * b - 1 - k];
      float& up = lines[18 * b + k];
      const float l = lo;
      const float u = up;
      lo = l * w.cs[k] - u * w.ca[k];
      up = u * w.cs[k] + l * w.ca[k];
    }
  }
  for (std::size_t i = 0; i < 576; ++i) EXPECT_NEAR(lines[i], original[i], 1e-6);

  auto short_lines = original;
  antialias::expand(BlockType::short_, true, false, short_lines);
  EXPECT_EQ(short_lines, original);
  auto mixed = original;
  antialias::expand(BlockType::short_, true, true, mixed);
  EXPECT_NE(mixed[17], original[17]);
  EXPECT_EQ(std::vector<float>(mixed.begin() + 26, mixed.end()),
            std::vector<float>(original.begin() + 26, original.end()));
}

TEST(StereoTest, MidSideDecision) {
  const std::vector<float> silence(1152, 0.0f);
  const auto tone = test_signal(1, 1152);
  std::vector<float> negated(tone);
  for (auto& v : negated) v = -v;
  std::vector<float> near(tone);
  for (std::size_t i = 0; i < near.size(); ++i) near[i] += (i % 2 ? 0.05f : -0.05f);
  const auto unrelated = test_signal(2, 1152);
  struct Case {
    const std::vector<float>* left;
    const std::vector<float>* right;
    bool mid_side;
  };
  const Case cases[] = {{&silence, &silence, true}, {&tone, &tone, true},     {&tone, &negated, false},
                        {&tone, &near, true},       {&tone, &silence, false},  // side equals mid: not below half
                        {&tone, &unrelated, false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(stereo::use_mid_side(*cases[i].left, *cases[i].right), cases[i].mid_side) << "case " << i;
  }
  // Lengths differ: only the common part counts.
  EXPECT_TRUE(stereo::use_mid_side(std::span(tone).first(100), std::span(tone).first(90)));

  std::vector<float> mid(5, 9.0f);
  std::vector<float> side;
  stereo::mid_side_into(std::vector<float>{1.0f, 2.0f}, std::vector<float>{1.0f, 0.0f, 7.0f}, mid, side);
  ASSERT_EQ(mid.size(), 2u);
  ASSERT_EQ(side.size(), 2u);
  EXPECT_FLOAT_EQ(mid[0], 2 * 0.70710677f);
  EXPECT_FLOAT_EQ(side[0], 0.0f);
  EXPECT_FLOAT_EQ(mid[1], 2 * 0.70710677f);
  EXPECT_FLOAT_EQ(side[1], 2 * 0.70710677f);

  std::array<float, 576> a{};
  std::array<float, 576> b{};
  a[0] = 1.0f;
  b[0] = 0.5f;
  stereo::mid_side_spectra(a, b);
  EXPECT_FLOAT_EQ(a[0], 1.5f * 0.70710677f);
  EXPECT_FLOAT_EQ(b[0], 0.5f * 0.70710677f);
}

TEST(WindowSwitchingTest, DecisionTable) {
  struct Case {
    bool a0;
    bool previous;
    bool a1;
    BlockType g0;
    BlockType g1;
    bool next;
  };
  const Case cases[] = {
      {true, true, false, BlockType::short_, BlockType::short_, true},
      {true, true, true, BlockType::short_, BlockType::short_, true},
      {true, false, false, BlockType::start, BlockType::short_, true},
      {false, true, true, BlockType::short_, BlockType::short_, true},
      {false, true, false, BlockType::stop, BlockType::normal, false},
      {false, false, true, BlockType::start, BlockType::short_, true},
      {false, false, false, BlockType::normal, BlockType::normal, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    bool next = c.previous;
    const auto types = window_switching::decide(c.a0, c.a1, next);
    EXPECT_EQ(types.granule0, c.g0) << "case " << i;
    EXPECT_EQ(types.granule1, c.g1) << "case " << i;
    EXPECT_EQ(next, c.next) << "case " << i;
  }
}

TEST(WindowSwitchingTest, FramesWithClicks) {
  std::vector<float> quiet(1152, 0.0f);
  for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = float(0.01 * std::sin(i * 0.1));
  std::vector<float> late_click = quiet;
  late_click[1000] = 0.9f;
  std::vector<float> early_click = quiet;
  early_click[300] = 0.9f;

  bool next = false;
  auto types = window_switching::decide_for_frame(late_click, {}, next);
  EXPECT_EQ(types.granule0, BlockType::start);
  EXPECT_EQ(types.granule1, BlockType::short_);
  types = window_switching::decide_for_frame(quiet, {}, next);
  EXPECT_EQ(types.granule0, BlockType::stop);
  EXPECT_EQ(types.granule1, BlockType::normal);
  EXPECT_FALSE(next);

  types = window_switching::decide_for_frame(early_click, {}, next);
  EXPECT_EQ(types.granule0, BlockType::start);
  EXPECT_EQ(types.granule1, BlockType::short_);
  types = window_switching::decide_for_frame(early_click, {}, next);
  EXPECT_EQ(types.granule0, BlockType::short_);
  EXPECT_EQ(types.granule1, BlockType::short_);

  // The right channel counts when the left shows nothing.
  bool stereo_next = false;
  types = window_switching::decide_for_frame(quiet, late_click, stereo_next);
  EXPECT_EQ(types.granule1, BlockType::short_);
}

}  // namespace
