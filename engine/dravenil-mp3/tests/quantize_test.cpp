#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "dravenil-mp3/codec/bands.h"
#include "dravenil-mp3/codec/encode/huffman.h"
#include "dravenil-mp3/codec/encode/psychoacoustic.h"
#include "dravenil-mp3/codec/encode/quantize.h"
#include "dravenil-mp3/codec/encode/shortblock.h"
#include "dravenil-mp3/codec/header.h"

namespace {

namespace quantize = dravenil::mp3::codec::encode::quantize;
namespace shortblock = dravenil::mp3::codec::encode::shortblock;
namespace huffman = dravenil::mp3::codec::encode::huffman;
using dravenil::mp3::codec::encode::psychoacoustic::PsyResult;
using dravenil::mp3::codec::frame::BlockType;
using dravenil::mp3::codec::header::FrameHeader;
using Spectrum = std::array<float, 576>;

const FrameHeader q44{.bitrate = 128, .sample_rate = 44100, .mode = 2};
const FrameHeader q48{.bitrate = 128, .sample_rate = 48000, .mode = 2};

PsyResult flat_psy(float threshold, float energy) {
  PsyResult psy;
  psy.thresholds.fill(threshold);
  psy.energy = energy;
  return psy;
}

Spectrum speech_spectrum(unsigned seed, float level) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0.0f, 1.0f);
  Spectrum xr{};
  for (std::size_t i = 0; i < 576; ++i) xr[i] = level * d(rng) / (1.0f + float(i) / 40.0f);
  return xr;
}

std::uint64_t part2_bits(const quantize::QuantizedGranule& q, bool short_blocks) {
  static constexpr unsigned widths[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {3, 0}, {1, 1}, {1, 2}, {1, 3},
                                             {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 2}, {4, 3}};
  const auto [slen1, slen2] = widths[q.info.scalefac_compress];
  return short_blocks ? 18u * (slen1 + slen2) : 11u * slen1 + 10u * slen2;
}

TEST(QuantizerTest, RoundingOffsetAndSign) {
  // step·xr34 = 0.5945 rounds to 0, 0.5947 to 1; the sign follows xr.
  EXPECT_EQ(quantize::quantize_line(1.0, 0.5945, 1.0f), 0);
  EXPECT_EQ(quantize::quantize_line(1.0, 0.5947, 1.0f), 1);
  EXPECT_EQ(quantize::quantize_line(1.0, 0.5947, -1.0f), -1);
  EXPECT_EQ(quantize::quantize_line(1.0, 0.5947, -0.0f), 1);
  EXPECT_EQ(quantize::quantize_line(1.0, 1e9, 1.0f), 8206);
  EXPECT_EQ(quantize::quantize_line(2.0, 3.0, 1.0f), 6);  // ⌊6 + 0.4054⌋
  EXPECT_DOUBLE_EQ(quantize::xr34_of(-16.0f), 8.0);
  EXPECT_DOUBLE_EQ(quantize::gain_step(210), 1.0);
  EXPECT_DOUBLE_EQ(quantize::gain_scale(214), 2.0);
}

TEST(QuantizerTest, ChooseCompressTakesTheFirstFit) {
  struct Case {
    std::uint8_t m1;
    std::uint8_t m2;
    std::uint16_t index;
    std::uint32_t bits;
  };
  const Case cases[] = {{0, 0, 0, 0},   {1, 0, 4, 33},   {0, 1, 1, 10},   {1, 1, 5, 21},
                        {7, 1, 11, 43}, {15, 0, 14, 64}, {15, 7, 15, 74}, {8, 3, 14, 64}};
  for (const Case& c : cases) {
    quantize::LongScalefactors sf{};
    sf[3] = c.m1;
    sf[17] = c.m2;
    const auto compress = quantize::choose_compress(sf);
    EXPECT_EQ(compress.index, c.index) << int(c.m1) << " " << int(c.m2);
    EXPECT_EQ(compress.part2_bits, c.bits) << int(c.m1) << " " << int(c.m2);
  }
}

TEST(QuantizerTest, SilenceRaisesTheLowestBandsFirst) {
  const Spectrum silence{};
  const auto q = quantize::loops(q44, silence, flat_psy(0.0f, 0.0f), 4095, BlockType::normal);
  EXPECT_EQ(q.info.global_gain, 0);
  EXPECT_EQ(q.scalefactors[0], 15);
  EXPECT_EQ(q.scalefactors[1], 9);
  for (std::size_t b = 2; b < 39; ++b) EXPECT_EQ(q.scalefactors[b], 0) << b;
  EXPECT_EQ(q.info.scalefac_compress, 14);
  for (const auto v : q.values) EXPECT_EQ(v, 0);
}

TEST(QuantizerTest, ZeroBudgetQuantisesEverythingAway) {
  const Spectrum xr = speech_spectrum(1, 0.01f);
  const auto q = quantize::loops(q44, xr, flat_psy(1e-9f, 1.0f), 0, BlockType::normal);
  for (const auto v : q.values) EXPECT_EQ(v, 0);
  EXPECT_EQ(q.scalefactors, (std::array<std::uint8_t, 39>{}));
  EXPECT_EQ(q.info.scalefac_compress, 0);
  // One gain step finer leaves something to code.
  std::array<double, 576> xr34;
  for (std::size_t i = 0; i < 576; ++i) xr34[i] = quantize::xr34_of(xr[i]);
  std::array<std::int32_t, 576> finer;
  quantize::quantize_into(q44, xr, xr34, q.info.global_gain - 1, {}, finer);
  EXPECT_TRUE(std::any_of(finer.begin(), finer.end(), [](std::int32_t v) { return v != 0; }));
}

TEST(QuantizerTest, FitsTheBudgetWithTheFinestGain) {
  for (const FrameHeader& header : {q44, q48}) {
    for (const std::uint64_t budget : {300u, 1200u, 4095u}) {
      const Spectrum xr = speech_spectrum(7, 0.05f);
      const auto psy = flat_psy(1e-7f, 1.0f);
      const auto q = quantize::loops(header, xr, psy, budget, BlockType::normal);
      const auto priced = huffman::select(header, q.values, BlockType::normal);
      EXPECT_LE(priced.bits + part2_bits(q, false), budget);
      EXPECT_EQ(priced.info.big_values, q.info.big_values);
      EXPECT_EQ(priced.info.table_select, q.info.table_select);
      // Without scalefactors the next finer gain would not have fitted.
      std::array<double, 576> xr34;
      for (std::size_t i = 0; i < 576; ++i) xr34[i] = quantize::xr34_of(xr[i]);
      std::array<std::int32_t, 576> finer;
      quantize::quantize_into(header, xr, xr34, q.info.global_gain - 1, {}, finer);
      EXPECT_GT(huffman::select(header, finer, BlockType::normal).bits, budget);
      // The scalefactors stay within what slen1 = 4 and slen2 = 3 hold.
      for (std::size_t b = 0; b < 21; ++b) EXPECT_LE(q.scalefactors[b], b <= 10 ? 15 : 7);
    }
  }
}

TEST(QuantizerTest, MagnitudeLimitStopsTheAmplification) {
  // One loud line in band 0 and a generous budget: the finest gain puts it
  // just under 8191, so raising band 0 (which the thresholds favour) would
  // overflow and ends the loop with every scalefactor at 0.
  Spectrum xr{};
  xr[1] = 1000.0f;
  PsyResult psy = flat_psy(1.0f, 1.0f);
  psy.thresholds[0] = 1e-12f;
  const auto q = quantize::loops(q44, xr, psy, 4095, BlockType::normal);
  EXPECT_LE(std::abs(q.values[1]), 8191);
  EXPECT_GT(std::abs(q.values[1]), 8191 / 2);
  EXPECT_EQ(q.scalefactors, (std::array<std::uint8_t, 39>{}));
}

TEST(ShortBlockTest, SilenceFillsWindowZeroFirst) {
  const Spectrum silence{};
  const auto q = shortblock::quantize_short_slack(q44, silence, 4095, flat_psy(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(q.info.global_gain, 0);
  EXPECT_EQ(q.info.block_type, BlockType::short_);
  EXPECT_TRUE(q.info.window_switching_flag);
  // Band k of window w at byte 3k + w.
  EXPECT_EQ(q.scalefactors[0], 15);
  EXPECT_EQ(q.scalefactors[3], 15);
  EXPECT_EQ(q.scalefactors[6], 6);
  std::size_t raised = 0;
  for (const auto s : q.scalefactors) raised += s;
  EXPECT_EQ(raised, 36u);
  EXPECT_EQ(q.info.scalefac_compress, 14);
}

TEST(ShortBlockTest, BudgetBelowTheFirstRaiseKeepsScalefactorsAtZero) {
  const Spectrum silence{};
  const auto tight = shortblock::quantize_short_slack(q44, silence, 53, flat_psy(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(tight.scalefactors, (std::array<std::uint8_t, 39>{}));
  EXPECT_EQ(tight.info.scalefac_compress, 0);
  const auto enough = shortblock::quantize_short_slack(q44, silence, 54, flat_psy(0.0f, 0.0f), 0.0f);
  // slen1 = 3 (54 bits) holds up to 7; an eighth step needs slen1 = 4 (108 bits).
  EXPECT_EQ(enough.scalefactors[0], 7);
  EXPECT_EQ(enough.info.scalefac_compress, 4);
}

TEST(ShortBlockTest, FitsTheBudgetAndLeavesBandTwelveAlone) {
  for (const FrameHeader& header : {q44, q48}) {
    const Spectrum xr = speech_spectrum(5, 0.05f);
    PsyResult psy = flat_psy(1e-9f, 1.0f);
    const auto q = shortblock::quantize_short_slack(header, xr, 1500, psy, psy.energy);
    const auto priced = huffman::select(header, q.values, BlockType::short_);
    EXPECT_LE(priced.bits + part2_bits(q, true), 1500u);
    EXPECT_EQ(q.info.region0_count, 0);
    EXPECT_EQ(q.info.table_select[2], 0);
    for (std::size_t k = 0; k < 12; ++k) {
      for (std::size_t w = 0; w < 3; ++w) EXPECT_LE(q.scalefactors[3 * k + w], k <= 5 ? 15 : 7);
    }
    for (std::size_t i = 36; i < 39; ++i) EXPECT_EQ(q.scalefactors[i], 0);
    // Band 12's lines use the global step alone.
    const auto& s = dravenil::mp3::codec::bands::short_bounds(header.sample_rate);
    const double step = quantize::gain_step(q.info.global_gain);
    for (std::size_t i = 3u * s[12]; i < 576; ++i) {
      EXPECT_EQ(q.values[i], quantize::quantize_line(step, quantize::xr34_of(xr[i]), xr[i])) << i;
    }
  }
}

TEST(ShortBlockTest, ReordersWindowsBandByBand) {
  // Tag each MDCT line with 1000·window + line within the window.
  Spectrum lines{};
  for (unsigned j = 0; j < 192; ++j) {
    for (unsigned w = 0; w < 3; ++w) lines[3 * j + w] = float(1000 * w + j);
  }
  struct Case {
    std::uint32_t rate;
    std::size_t position;
    float tag;
  };
  const Case cases[] = {
      {44100, 0, 0},
      {44100, 4, 1000},
      {44100, 8, 2000},
      {44100, 12, 4},
      {44100, 12 + 8 + 1, 2005},  // band 1 (lines 4..7), window 2, line 5
      {44100, 3 * 136 + 56, 1136},
      {44100, 575, 2191},
      {48000, 3 * 126 + 66, 1126},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortblock::to_bitstream_order(lines, c.rate)[c.position], c.tag) << c.rate << " " << c.position;
  }
}

}  // namespace
