#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "dravenil-mp3/codec/encode/fft.h"
#include "dravenil-mp3/codec/encode/psychoacoustic.h"

namespace {

namespace fft = dravenil::mp3::codec::encode::fft;
namespace psy = dravenil::mp3::codec::encode::psychoacoustic;

std::vector<std::complex<double>> direct_dft(const std::vector<float>& re, const std::vector<float>& im) {
  const std::size_t n = re.size();
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (std::size_t t = 0; t < n; ++t) {
      const double angle = -2.0 * std::numbers::pi * double(k * t % n) / double(n);
      sum += std::complex<double>(re[t], im[t]) * std::polar(1.0, angle);
    }
    out[k] = sum;
  }
  return out;
}

std::vector<float> tone(std::size_t n, double cycles, double amplitude) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = float(amplitude * std::sin(2 * std::numbers::pi * cycles * i / n + 0.3));
  return x;
}

std::vector<float> noise(std::size_t n, unsigned seed, float amplitude) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  std::vector<float> x(n);
  for (auto& v : x) v = d(rng);
  return x;
}

TEST(FftTest, MatchesTheDirectTransform) {
  for (const std::size_t n : {2u, 8u, 64u, 1024u}) {
    std::vector<float> impulse(n, 0.0f);
    impulse[1] = 1.0f;
    for (const auto& signal : {impulse, tone(n, 3, 0.8), noise(n, 3, 1.0f)}) {
      std::vector<float> re = signal;
      std::vector<float> im = noise(n, 9, 0.5f);
      const auto expected = direct_dft(re, im);
      fft::bit_reverse(re);
      fft::bit_reverse(im);
      fft::fft(re, im);
      double scale = 0;
      for (const auto& v : expected) scale = std::max(scale, std::abs(v));
      for (std::size_t k = 0; k < n; ++k) {
        ASSERT_NEAR(re[k], expected[k].real(), 1e-5 * scale + 1e-6) << n << " bin " << k;
        ASSERT_NEAR(im[k], expected[k].imag(), 1e-5 * scale + 1e-6) << n << " bin " << k;
      }
    }
  }
  std::vector<float> one{2.0f};
  std::vector<float> zero{0.0f};
  fft::fft(one, zero);
  EXPECT_EQ(one[0], 2.0f);
}

TEST(FftTest, TwiddlesStartEachStageAtOne) {
  const auto t = fft::Twiddles::build(8);
  ASSERT_EQ(t.cos.size(), 7u);
  // Stage 2: entry 0; stage 4: entries 1, 2; stage 8: entries 3 … 6.
  for (const std::size_t first : {0u, 1u, 3u}) {
    EXPECT_EQ(t.cos[first], 1.0f);
    EXPECT_EQ(t.sin[first], 0.0f);
  }
  EXPECT_NEAR(t.cos[2], 0.0f, 1e-7);
  EXPECT_NEAR(t.sin[2], -1.0f, 1e-7);
  EXPECT_NEAR(t.cos[4], std::cos(-std::numbers::pi / 4), 1e-7);
  EXPECT_NEAR(t.sin[6], std::sin(-3 * std::numbers::pi / 4), 1e-6);
  EXPECT_EQ(&fft::twiddles_for(16), &fft::twiddles_for(16));
  EXPECT_EQ(fft::twiddles_for(16).n, 16u);
}

TEST(PsychoacousticTest, SilenceAndShortBlocks) {
  // Every band holds only its 1e-12 guard; thresholds never exceed it, so
  // each band adds at least its width to the entropy.
  const std::vector<float> silence(1152, 0.0f);
  const auto reference = psy::analyze(silence.data(), 1152, 44100);
  EXPECT_FLOAT_EQ(reference.energy, 22e-12f);
  EXPECT_GE(reference.pe, 576.0f);
  for (const float t : reference.thresholds) EXPECT_LE(t, 1e-12f);
  for (const std::size_t count : {0u, 100u}) {
    const auto r = psy::analyze(silence.data(), count, 44100);
    EXPECT_EQ(r.thresholds, reference.thresholds);
    EXPECT_EQ(r.pe, reference.pe);
  }
}

TEST(PsychoacousticTest, BandEnergyMatchesTheDirectTransform) {
  struct Case {
    std::vector<float> signal;
    std::size_t count;
  };
  const Case cases[] = {{tone(1152, 40, 0.5), 1152}, {noise(1152, 1, 0.25f), 1152}, {noise(576, 2, 0.9f), 576}};
  for (const Case& c : cases) {
    std::vector<float> windowed(1024, 0.0f);
    for (std::size_t i = 0; i < std::min<std::size_t>(c.count, 1024); ++i) {
      windowed[i] = float(c.signal[i] * 0.5 * (1 - std::cos(2 * std::numbers::pi * i / 1024)));
    }
    const auto spectrum = direct_dft(windowed, std::vector<float>(1024, 0.0f));
    // The bands tile bins 0 … 511.
    double expected = 22e-12;
    for (std::size_t k = 0; k < 512; ++k) expected += std::norm(spectrum[k]);
    for (const std::uint32_t rate : {44100u, 48000u}) {
      const auto r = psy::analyze(c.signal.data(), c.count, rate);
      EXPECT_NEAR(r.energy, expected, 1e-4 * expected);
      EXPECT_GE(r.pe, 576.0f);
    }
  }
}

TEST(PsychoacousticTest, ToneIsMaskedOnlyBelowItsOwnEnergy) {
  // FFT bin 70 is line 78.75, inside band 12 (lines 74 … 90) at 44.1 kHz.
  const auto signal = tone(1152, 70.0 * 1152 / 1024, 0.5);
  const auto r = psy::analyze(signal.data(), 1152, 44100);
  const auto& model = psy::BandModel::for_rate(44100);
  EXPECT_LE(model.lo[12], 70u);
  EXPECT_GT(model.hi[12], 70u);
  // The tone's own band may carry noise 3 dB under its spread energy but never
  // more than its energy; far bands get far less.
  EXPECT_LT(r.thresholds[12], r.energy);
  EXPECT_GT(r.thresholds[12], r.thresholds[2] * 1e3f);
  EXPECT_GT(r.pe, 576.0f);
}

TEST(PsychoacousticTest, BandModelsByRate) {
  const auto& at44 = psy::BandModel::for_rate(44100);
  const auto& at48 = psy::BandModel::for_rate(48000);
  EXPECT_EQ(&psy::BandModel::for_rate(32000), &at44);
  EXPECT_NE(at44.lo, at48.lo);
  // Bands tile the bins without gaps: 418 × 8/9 = 371.6 → 372, 576 × 8/9 → 512.
  EXPECT_EQ(at44.lo[0], 0u);
  EXPECT_EQ(at44.lo[21], 372u);
  EXPECT_EQ(at44.hi[21], 512u);
  for (std::size_t i = 0; i + 1 < 22; ++i) EXPECT_EQ(at44.hi[i], at44.lo[i + 1]);
  // Spreading from a band to itself is about 0 dB.
  EXPECT_NEAR(at44.spread[5][5], 1.0f, 0.05f);
  EXPECT_LT(at44.spread[0][10], 1e-3f);
  EXPECT_NEAR(psy::smr_linear(), 0.501187f, 1e-6f);
  EXPECT_EQ(psy::hann()[0], 0.0f);
  EXPECT_FLOAT_EQ(psy::hann()[512], 1.0f);
}

TEST(AttackTest, Decisions) {
  std::vector<float> step(576, 0.0f);
  for (std::size_t i = 360; i < 576; ++i) step[i] = 2e-4f;  // mean square 4e-8 > 10 × 1e-9
  std::vector<float> faint(576, 0.0f);
  // 2.5e-9 from block 1 on, under ten times the 1e-9 floor. (After silent
  // blocks the running reference decays below the floor, so a late step of
  // this level would count.)
  for (std::size_t i = 72; i < 576; ++i) faint[i] = 5e-5f;
  const auto sine = tone(576, 20, 0.5);
  std::vector<float> swell = tone(576, 20, 0.1);
  for (std::size_t i = 288; i < 576; ++i) swell[i] *= 2.5f;  // 6.25 × the reference
  std::vector<float> click = tone(576, 20, 0.01);
  click[500] = 0.9f;
  struct Case {
    const std::vector<float>* signal;
    std::size_t count;
    bool attack;
  };
  const Case cases[] = {{&step, 576, true},   {&step, 7, false},   {&faint, 576, false}, {&sine, 576, false},
                        {&swell, 576, false}, {&click, 576, true}, {&step, 300, false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(psy::detect_attack(cases[i].signal->data(), cases[i].count), cases[i].attack) << "case " << i;
  }
}

}  // namespace
