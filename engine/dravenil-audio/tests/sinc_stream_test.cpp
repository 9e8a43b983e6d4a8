#include "dravenil-audio/sinc_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "sinc_points.h"

namespace dravenil::audio {
namespace {

struct Collector {
  std::vector<float> frames;
  std::size_t calls = 0;
  std::expected<void, std::string> operator()(std::span<const float> block) {
    ++calls;
    frames.insert(frames.end(), block.begin(), block.end());
    return {};
  }
};

std::vector<float> tone(double hz, std::uint32_t rate, std::size_t n, double amplitude = 0.5) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  }
  return out;
}

std::vector<float> convert(const std::vector<float>& input, std::uint32_t from, std::uint32_t to,
                           std::span<const std::size_t> pieces = {}) {
  auto stream = SincStream::make(from, to);
  EXPECT_TRUE(stream.has_value());
  Collector sink;
  std::size_t at = 0;
  std::size_t piece = 0;
  while (at < input.size()) {
    std::size_t n = pieces.empty() ? input.size() : pieces[piece++ % pieces.size()];
    n = std::min(n, input.size() - at);
    EXPECT_TRUE(stream->push(std::span<const float>(input).subspan(at, n), sink).has_value());
    at += n;
  }
  EXPECT_TRUE(stream->finish(sink).has_value());
  return std::move(sink.frames);
}

// Peak amplitude estimated from the RMS of a stretch of a sine.
double amplitude(std::span<const float> s) {
  double sum = 0.0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return std::sqrt(2.0 * sum / static_cast<double>(s.size()));
}

TEST(ConvertedFrames, RoundsToNearestWithHalvesUpAndSaturates) {
  struct Case {
    std::uint64_t n;
    std::uint32_t from, to;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {48000, 44100, 48000, 52245},
      {1, 44100, 48000, 1},
      {0, 44100, 48000, 0},
      {441, 44100, 48000, 480},
      {3, 2, 1, 2},   // 1.5 rounds up
      {1, 4, 1, 0},   // 0.25 rounds down
      {7, 0, 3, 21},  // a source rate of 0 counts as 1
      {UINT64_MAX, 1, 2, UINT64_MAX},
      {UINT64_MAX, 48000, 48000, UINT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(converted_frames(c.n, c.from, c.to), c.expected) << c.n << " frames " << c.from << " -> " << c.to;
  }
}

TEST(SincStream, OutputLengthIsExactlyTheConvertedLength) {
  struct Case {
    std::size_t n;
    std::uint32_t from, to;
  };
  const Case cases[] = {
      {441, 44100, 48000},  {1, 8000, 48000},       {1023, 48000, 44100},   {1024, 48000, 44100},
      {1025, 16000, 48000}, {100000, 44100, 48000}, {100000, 48000, 16000}, {30000, 96000, 22050},
      {4097, 11025, 96000}, {5000, 25600, 100},     {20, 100, 25600},  // the extreme ratios, 1/256 and 256
  };
  for (const Case& c : cases) {
    const auto out = convert(tone(440.0, c.from, c.n), c.from, c.to);
    EXPECT_EQ(out.size(), converted_frames(c.n, c.from, c.to)) << c.n << " frames " << c.from << " -> " << c.to;
  }
}

TEST(SincStream, ShortInputComesOutOnlyAtTheFlush) {
  auto stream = SincStream::make(44100, 48000);
  ASSERT_TRUE(stream.has_value());
  Collector sink;
  const auto input = tone(1000.0, 44100, 441);
  ASSERT_TRUE(stream->push(input, sink).has_value());
  EXPECT_EQ(sink.calls, 0u);
  ASSERT_TRUE(stream->finish(sink).has_value());
  EXPECT_EQ(sink.frames.size(), 480u);
  EXPECT_EQ(stream->frames_in(), 441u);
  EXPECT_EQ(stream->frames_out(), 480u);
}

TEST(SincStream, OutputDoesNotDependOnHowInputIsSliced) {
  const auto input = tone(3000.0, 44100, 20000);
  const auto whole = convert(input, 44100, 48000);
  const std::size_t pieces[] = {1, 7, 1023};
  const auto sliced = convert(input, 44100, 48000, pieces);
  ASSERT_EQ(whole.size(), sliced.size());
  for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(whole[i], sliced[i]) << "frame " << i;
}

TEST(SincStream, ConstantSignalKeepsUnitGain) {
  const std::vector<float> input(20000, 0.25f);
  const auto out = convert(input, 44100, 48000);
  // Away from both ends, where the filter sees only the constant.
  for (std::size_t i = 1000; i < out.size() - 1000; ++i) ASSERT_NEAR(out[i], 0.25f, 0.25e-3);
}

TEST(SincStream, TonesInsideThePassbandKeepTheirAmplitudeAndTiming) {
  struct Case {
    double hz;
    std::uint32_t from, to;
  };
  const Case cases[] = {
      {1000.0, 44100, 48000},  {1000.0, 48000, 16000}, {5000.0, 16000, 48000},
      {15000.0, 48000, 44100}, {100.0, 22050, 96000},
  };
  for (const Case& c : cases) {
    const auto out = convert(tone(c.hz, c.from, c.from, 0.5), c.from, c.to);
    const std::size_t edge = c.to / 10;
    const std::span<const float> middle(out.data() + edge, out.size() - 2 * edge);
    EXPECT_NEAR(amplitude(middle), 0.5, 0.5 * 0.005) << c.hz << " Hz " << c.from << " -> " << c.to;
    // Output frame k lies within one input frame of input position k × from / to
    // when upsampling, within one output frame when downsampling (never half a
    // filter late): compare with the ideal tone, allowing the error that shift makes.
    const double shift = std::max(1.0, static_cast<double>(c.from) / c.to);
    const double tolerance = 0.5 * 2.0 * std::numbers::pi * c.hz * shift / c.from + 0.005;
    double worst = 0.0;
    for (std::size_t k = edge; k < out.size() - edge; ++k) {
      const double ideal = 0.5 * std::sin(2.0 * std::numbers::pi * c.hz * static_cast<double>(k) / c.to);
      worst = std::max(worst, std::abs(out[k] - ideal));
    }
    EXPECT_LT(worst, tolerance) << c.hz << " Hz " << c.from << " -> " << c.to;
  }
}

TEST(SincStream, TonesAboveTheNewNyquistAreStronglyAttenuated) {
  struct Case {
    double hz;
    std::uint32_t from, to;
  };
  const Case cases[] = {
      {12000.0, 44100, 16000},
      {20000.0, 48000, 22050},
      {30000.0, 96000, 44100},
  };
  for (const Case& c : cases) {
    const auto out = convert(tone(c.hz, c.from, c.from, 0.5), c.from, c.to);
    const std::size_t edge = c.to / 10;
    const std::span<const float> middle(out.data() + edge, out.size() - 2 * edge);
    const double db = 20.0 * std::log10(amplitude(middle) / 0.5);
    EXPECT_LT(db, -90.0) << c.hz << " Hz " << c.from << " -> " << c.to;
  }
}

// The converter's output, bit for bit, for a fixed input at several rate pairs.
// A faster kernel must keep every output frame's sums in the same order, so these
// hashes never change; a new hash means the conversion itself changed.
TEST(SincStream, OutputBitsStayTheSame) {
  // Tones, a step and pseudo-random noise near full scale, so that every tap and
  // every rounding matters.
  std::vector<float> input(60000);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < input.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) - 0.5;
    const double t = static_cast<double>(i);
    const double step = i >= 30000 && i < 31000 ? 0.3 : 0.0;
    input[i] = static_cast<float>(0.4 * std::sin(0.0123 * t) + 0.2 * std::sin(0.91 * t) + 0.25 * noise + step);
  }
  const auto fnv1a = [](std::span<const float> samples) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (float v : samples) {
      const auto bits = std::bit_cast<std::uint32_t>(v);
      for (int b = 0; b < 32; b += 8) {
        h ^= (bits >> b) & 0xffu;
        h *= 0x100000001b3ULL;
      }
    }
    return h;
  };
  struct Case {
    std::uint32_t from, to;
    std::uint64_t frames, hash;
  };
  const Case cases[] = {
      {48000, 44100, 55125, 0x1332d97e75740fc4}, {44100, 48000, 65306, 0x1e06904d485f1790},
      {48000, 16000, 20000, 0xf7fdf3cb5a0c4b49}, {22050, 96000, 261224, 0xbba8f7ea7eb5fb8b},
      {96000, 44100, 27563, 0xf1593f034e611eba}, {8000, 11025, 82688, 0x571b141cbb55867e},
  };
  const std::size_t pieces[] = {1000, 3, 4096, 777};
  // Every points path this processor runs gives the same bits.
  for (const detail::SincPath path : {detail::SincPath::portable, detail::SincPath::avx2, detail::SincPath::avx512}) {
    if (!detail::sinc_path_supported(path)) continue;
    detail::force_sinc_path(path);
    for (const Case& c : cases) {
      const auto out = convert(input, c.from, c.to, pieces);
      EXPECT_EQ(out.size(), c.frames) << c.from << " -> " << c.to << " on path " << static_cast<int>(path);
      EXPECT_EQ(fnv1a(out), c.hash) << c.from << " -> " << c.to << " on path " << static_cast<int>(path);
    }
  }
  detail::force_sinc_path(std::nullopt);
}

TEST(SincStream, SinkFailureStopsThePushAtOnce) {
  auto stream = SincStream::make(44100, 48000);
  ASSERT_TRUE(stream.has_value());
  std::size_t calls = 0;
  auto failing = [&](std::span<const float>) -> std::expected<void, int> {
    ++calls;
    return std::unexpected(42);
  };
  const auto input = tone(440.0, 44100, 10 * 1024);
  const auto outcome = stream->push(input, failing);
  ASSERT_FALSE(outcome.has_value());
  ASSERT_EQ(outcome.error().index(), 1u);
  EXPECT_EQ(std::get<1>(outcome.error()), 42);
  EXPECT_EQ(calls, 1u);
}

TEST(SincStream, FinishingWithoutInputHandsOutNothing) {
  auto stream = SincStream::make(44100, 48000);
  ASSERT_TRUE(stream.has_value());
  Collector sink;
  ASSERT_TRUE(stream->finish(sink).has_value());
  EXPECT_EQ(sink.calls, 0u);
}

TEST(SincStream, RefusesRatiosItCannotServe) {
  EXPECT_FALSE(SincStream::make(44100, 0).has_value());
  EXPECT_FALSE(SincStream::make(1, 48000).has_value());
  EXPECT_FALSE(SincStream::make(4000000, 8000).has_value());
  EXPECT_TRUE(SincStream::make(0, 200).has_value());  // a source rate of 0 counts as 1
}

}  // namespace
}  // namespace dravenil::audio
