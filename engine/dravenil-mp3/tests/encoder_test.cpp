#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "bit_reader.h"
#include "dravenil-mp3/encoder.h"
#include "reference_decoder.h"

namespace {

using dravenil::mp3::ChannelMismatch;
using dravenil::mp3::EncoderConfig;
using dravenil::mp3::EncodeSummary;
using dravenil::mp3::InvalidState;
using dravenil::mp3::Mp3Encoder;
using dravenil::mp3::UnsupportedConfig;

struct Encoded {
  EncodeSummary summary;
  std::vector<std::uint8_t> audio;  // what encode and finish appended
  std::vector<std::uint8_t> file;   // Info frame and audio
};

Encoded encode_all(EncoderConfig config, const std::vector<float>& left, const std::vector<float>& right,
                   std::size_t block = 1000) {
  auto encoder = Mp3Encoder::make(config);
  EXPECT_TRUE(encoder.has_value());
  Encoded result;
  for (std::size_t at = 0; at < left.size(); at += block) {
    const std::size_t count = std::min(block, left.size() - at);
    std::optional<std::span<const float>> r;
    if (config.stereo) r = std::span(right).subspan(at, count);
    const auto done = encoder->encode(std::span(left).subspan(at, count), r, result.audio);
    EXPECT_TRUE(done.has_value());
  }
  auto summary = std::move(*encoder).finish(result.audio);
  EXPECT_TRUE(summary.has_value());
  if (!summary) return result;
  result.summary = std::move(*summary);
  result.file = result.summary.info_frame;
  result.file.insert(result.file.end(), result.audio.begin(), result.audio.end());
  return result;
}

std::vector<float> speechlike(std::size_t n, unsigned rate, double phase) {
  std::vector<float> x(n);
  std::mt19937 rng(static_cast<unsigned>(phase * 100));
  std::normal_distribution<float> noise(0.0f, 0.02f);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 2.5 * t + phase);
    x[i] = float(envelope *
                 (0.3 * std::sin(2 * std::numbers::pi * 220 * t + phase) +
                  0.15 * std::sin(2 * std::numbers::pi * 660 * t) + 0.05 * std::sin(2 * std::numbers::pi * 2500 * t))) +
           noise(rng);
  }
  return x;
}

TEST(EncoderTest, AcceptedConfigurations) {
  for (unsigned index = 0; index < 8; ++index) {
    for (const bool stereo : {false, true}) {
      const EncoderConfig config{.rate48 = false, .stereo = stereo, .bitrate_index = std::uint8_t(index)};
      const bool ok = stereo ? (index >= 2 && index <= 4) : index <= 2;
      const auto encoder = Mp3Encoder::make(config);
      EXPECT_EQ(encoder.has_value(), ok) << index << " " << stereo;
      if (!encoder) {
        ASSERT_TRUE(std::holds_alternative<UnsupportedConfig>(encoder.error()));
        EXPECT_EQ(std::get<UnsupportedConfig>(encoder.error()).config, config);
      }
    }
  }
  EXPECT_EQ(Mp3Encoder::make({.rate48 = false, .stereo = true, .bitrate_index = 2})->info_frame_len(), 417u);
  EXPECT_EQ(Mp3Encoder::make({.rate48 = true, .stereo = false, .bitrate_index = 0})->info_frame_len(), 192u);
}

TEST(EncoderTest, FrameCountsAndGaplessPadding) {
  struct Case {
    std::uint64_t samples;
    std::uint64_t frames;
    std::uint32_t padding;
  };
  const Case cases[] = {{0, 2, 1776}, {1152 * 3 - 1057, 3, 529}, {1152 * 3 - 1056, 4, 1680}, {1, 2, 1775}};
  for (const Case& c : cases) {
    const EncoderConfig config{.rate48 = false, .stereo = false, .bitrate_index = 0};
    const std::vector<float> input(c.samples, 0.1f);
    const auto encoded = encode_all(config, input, {});
    EXPECT_EQ(encoded.summary.frames, c.frames) << c.samples;
    EXPECT_EQ(encoded.summary.padding, c.padding) << c.samples;
    EXPECT_EQ(encoded.summary.delay, 528u);
    EXPECT_EQ(encoded.summary.samples, c.samples);
    EXPECT_EQ(encoded.summary.info_frame.size(), 208u);
    EXPECT_EQ(encoded.file.size(), encoded.summary.bytes);
  }
}

// Walks the frames by their headers: sync, length from bitrate and padding.
std::vector<std::size_t> frame_lengths(const std::vector<std::uint8_t>& audio, unsigned bitrate, unsigned rate) {
  std::vector<std::size_t> lengths;
  for (std::size_t at = 0; at + 4 <= audio.size();) {
    EXPECT_EQ(audio[at], 0xFF);
    EXPECT_EQ(audio[at + 1], 0xFB);
    const bool padded = (audio[at + 2] >> 1) & 1;
    const std::size_t length = bitrate * 144000u / rate + (padded ? 1 : 0);
    lengths.push_back(length);
    at += length;
  }
  return lengths;
}

TEST(EncoderTest, PaddingFollowsTheAccumulator) {
  const auto input = speechlike(44100, 44100, 0.0);
  const auto at44 = encode_all({.rate48 = false, .stereo = true, .bitrate_index = 2}, input, input);
  const auto lengths = frame_lengths(at44.audio, 128, 44100);
  ASSERT_EQ(lengths.size(), at44.summary.frames);
  EXPECT_EQ(lengths[0], 417u);
  EXPECT_EQ(lengths[1], 418u);
  std::size_t total = 0;
  for (const auto l : lengths) total += l;
  EXPECT_EQ(total + 417u, at44.summary.bytes);

  const auto at48 = encode_all({.rate48 = true, .stereo = false, .bitrate_index = 1}, input, {});
  for (const auto l : frame_lengths(at48.audio, 96, 48000)) EXPECT_EQ(l, 288u);
}

TEST(EncoderTest, RefusedCallsLeaveTheEncoderUsable) {
  std::vector<std::uint8_t> out;
  const std::vector<float> block(500, 0.2f);
  const std::vector<float> shorter(499, 0.2f);
  auto mono = *Mp3Encoder::make({.rate48 = false, .stereo = false, .bitrate_index = 0});
  const auto with_right = mono.encode(block, std::span<const float>(block), out);
  ASSERT_FALSE(with_right.has_value());
  ASSERT_TRUE(std::holds_alternative<ChannelMismatch>(with_right.error()));
  EXPECT_EQ(std::get<ChannelMismatch>(with_right.error()).right, 500u);
  EXPECT_TRUE(mono.encode({}, std::nullopt, out).has_value());
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(mono.encode(block, std::nullopt, out).has_value());

  auto stereo = *Mp3Encoder::make({.rate48 = true, .stereo = true, .bitrate_index = 3});
  EXPECT_TRUE(std::holds_alternative<ChannelMismatch>(stereo.encode(block, std::nullopt, out).error()));
  EXPECT_TRUE(
      std::holds_alternative<ChannelMismatch>(stereo.encode(block, std::span<const float>(shorter), out).error()));
  EXPECT_TRUE(stereo.encode(block, std::span<const float>(block), out).has_value());
  const auto summary = std::move(stereo).finish(out);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->samples, 500u);
}

TEST(EncoderTest, OutOfRangeSamplesAreClampedOrZeroed) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> wild = speechlike(5000, 44100, 1.0);
  std::vector<float> tame = wild;
  const std::pair<float, float> replaced[] = {{1.5f, 1.0f}, {-2.0f, -1.0f}, {nan, 0.0f}, {inf, 0.0f}, {-inf, 0.0f}};
  for (std::size_t i = 0; i < std::size(replaced); ++i) {
    wild[1000 + 700 * i] = replaced[i].first;
    tame[1000 + 700 * i] = replaced[i].second;
  }
  const EncoderConfig config{.rate48 = false, .stereo = false, .bitrate_index = 1};
  EXPECT_EQ(encode_all(config, wild, {}).file, encode_all(config, tame, {}).file);
}

TEST(EncoderTest, FinishedEncoderIsSpent) {
  auto encoder = *Mp3Encoder::make({.rate48 = false, .stereo = false, .bitrate_index = 0});
  std::vector<std::uint8_t> out;
  Mp3Encoder& same = encoder;
  ASSERT_TRUE(std::move(encoder).finish(out).has_value());
  const auto again = same.encode(std::vector<float>(10, 0.0f), std::nullopt, out);
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(std::holds_alternative<InvalidState>(again.error()));
}

double snr_db(const std::vector<float>& reference, const std::vector<float>& decoded, std::size_t skip) {
  double signal = 0;
  double error = 0;
  for (std::size_t i = skip; i < reference.size() && i < decoded.size(); ++i) {
    signal += double(reference[i]) * reference[i];
    error += (double(reference[i]) - decoded[i]) * (double(reference[i]) - decoded[i]);
  }
  return 10 * std::log10(signal / std::max(error, 1e-30));
}

// The whole stream, Info frame included, through FFmpeg's demuxer and
// decoder: it must decode without a single error, come out exactly as long
// as the input once the gapless fields are applied, and sound like it.
TEST(EncoderTest, ReferenceDecoderPlaysTheStreamBackAligned) {
  struct Case {
    EncoderConfig config;
    double min_snr;
  };
  const Case cases[] = {
      {{.rate48 = false, .stereo = false, .bitrate_index = 0}, 18.0},
      {{.rate48 = false, .stereo = true, .bitrate_index = 2}, 18.0},
      {{.rate48 = true, .stereo = true, .bitrate_index = 4}, 21.0},
      {{.rate48 = true, .stereo = false, .bitrate_index = 2}, 24.0},
  };
  for (const Case& c : cases) {
    const unsigned rate = c.config.rate48 ? 48000 : 44100;
    const std::size_t n = rate * 3 / 2 + 123;
    const auto left = speechlike(n, rate, 0.0);
    auto right = c.config.stereo ? speechlike(n, rate, 0.7) : std::vector<float>{};
    const auto encoded = encode_all(c.config, left, right, 777);
    const auto decoded = dravenil::mp3::testing::decode_stream(encoded.file);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->packets, static_cast<std::int64_t>(encoded.summary.frames));
    ASSERT_EQ(decoded->decoded.channels, c.config.stereo ? 2u : 1u);
    ASSERT_EQ(decoded->decoded.samples[0].size(), n);
    const double left_snr = snr_db(left, decoded->decoded.samples[0], 0);
    EXPECT_GT(left_snr, c.min_snr) << rate << " " << int(c.config.bitrate_index);
    if (c.config.stereo) {
      EXPECT_GT(snr_db(right, decoded->decoded.samples[1], 0), c.min_snr);
    }
  }
}

TEST(EncoderTest, TransientsSwitchToShortBlocksAndStillDecode) {
  std::vector<float> clicks(44100, 0.0f);
  std::mt19937 rng(2);
  std::normal_distribution<float> d(0.0f, 0.001f);
  for (auto& v : clicks) v = d(rng);
  for (std::size_t at = 3000; at < clicks.size(); at += 4410) {
    for (std::size_t i = 0; i < 200 && at + i < clicks.size(); ++i) {
      clicks[at + i] += float(0.8 * std::exp(-double(i) / 40.0) * std::sin(double(i) * 0.9));
    }
  }
  for (const bool stereo : {false, true}) {
    const EncoderConfig config{.rate48 = false, .stereo = stereo, .bitrate_index = 2};
    const auto encoded = encode_all(config, clicks, clicks);
    const auto decoded = dravenil::mp3::testing::decode_stream(encoded.file);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    ASSERT_EQ(decoded->decoded.samples.at(0).size(), clicks.size());
    EXPECT_GT(snr_db(clicks, decoded->decoded.samples[0], 0), 14.0) << stereo;
    // Granule 1 of channel 0 of every frame: count the short blocks.
    std::size_t short_blocks = 0;
    std::size_t at = 0;
    while (at + 8 <= encoded.audio.size()) {
      dravenil::mp3::testing::BitReader side(std::span(encoded.audio).subspan(at + 4));
      // Each granule and channel takes 59 bits of side information.
      side.read(9 + (stereo ? 3 : 5) + (stereo ? 8 : 4) + 59 * (stereo ? 2 : 1) + 12 + 9 + 8 + 4);
      if (side.read(1) == 1 && side.read(2) == 2) ++short_blocks;
      at += 417 + ((encoded.audio[at + 2] >> 1) & 1);
    }
    EXPECT_GT(short_blocks, 3u) << stereo;
  }
}

// Full-scale noise bursts between silences swing the perceptual entropy as
// far as it goes, so frames draw on the reservoir and then refill it.
TEST(EncoderTest, LoudNoiseBurstsStayWithinTheReservoir) {
  std::mt19937 rng(6);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> bursts(44100 * 2, 0.0f);
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    if ((i / 6000) % 2 == 1) bursts[i] = d(rng);
  }
  for (const EncoderConfig config : {EncoderConfig{.rate48 = false, .stereo = false, .bitrate_index = 0},
                                     EncoderConfig{.rate48 = true, .stereo = true, .bitrate_index = 2}}) {
    std::vector<float> other(bursts.rbegin(), bursts.rend());
    const auto encoded = encode_all(config, bursts, other, 4096);
    const auto decoded = dravenil::mp3::testing::decode_stream(encoded.file);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    ASSERT_EQ(decoded->decoded.samples.at(0).size(), bursts.size());
    // White noise is the hardest signal to code: a few dB is all it gets.
    EXPECT_GT(snr_db(bursts, decoded->decoded.samples[0], 0), 3.0);
  }
}

}  // namespace
