#include "rate_converter.h"

#include <gtest/gtest.h>

namespace dravenil::audio {
namespace {

using core::EngineError;

struct Collector {
  std::vector<std::vector<float>> blocks;
  core::Result<void> operator()(std::span<const float> block) {
    blocks.emplace_back(block.begin(), block.end());
    return {};
  }
  std::size_t frames() const {
    std::size_t n = 0;
    for (const auto& b : blocks) n += b.size();
    return n;
  }
};

TEST(RateConverter, EqualRatesHandEveryBlockOnUnchanged) {
  auto converter = RateConverter::make("a.wav", 48000, 48000);
  ASSERT_TRUE(converter.has_value());
  EXPECT_TRUE(converter->pass_through());
  Collector sink;
  const std::vector<float> a = {0.1f, 0.2f, 0.3f};
  const std::vector<float> b = {0.4f};
  ASSERT_TRUE(converter->push(a, sink).has_value());
  ASSERT_TRUE(converter->push(b, sink).has_value());
  ASSERT_TRUE(converter->finish(sink).has_value());
  EXPECT_EQ(sink.blocks, (std::vector<std::vector<float>>{a, b}));
}

TEST(RateConverter, OtherRatesGiveTheConvertedLength) {
  auto converter = RateConverter::make("a.wav", 44100, 48000);
  ASSERT_TRUE(converter.has_value());
  EXPECT_FALSE(converter->pass_through());
  Collector sink;
  const std::vector<float> block(3000, 0.25f);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(converter->push(block, sink).has_value());
  ASSERT_TRUE(converter->finish(sink).has_value());
  EXPECT_EQ(sink.frames(), converted_frames(15000, 44100, 48000));
}

TEST(RateConverter, ConverterRefusalIsMediaUnreadable) {
  const auto converter = RateConverter::make("/m/a.wav", 44100, 0);
  ASSERT_FALSE(converter.has_value());
  const auto* e = converter.error().get_if<EngineError::MediaUnreadable>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->path, "/m/a.wav");
  EXPECT_TRUE(e->reason.starts_with("cannot resample to the session rate: ")) << e->reason;
}

TEST(RateConverter, SinkFailurePassesThroughUnchanged) {
  const EngineError disk_full = EngineError::InsufficientDiskSpace{10, 0};
  for (std::uint32_t from : {48000u, 44100u}) {
    auto converter = RateConverter::make("a.wav", from, 48000);
    ASSERT_TRUE(converter.has_value());
    auto failing = [&](std::span<const float>) -> core::Result<void> { return std::unexpected(disk_full); };
    const std::vector<float> block(4096, 0.5f);
    const auto pushed = converter->push(block, failing);
    ASSERT_FALSE(pushed.has_value()) << from;
    EXPECT_EQ(pushed.error(), disk_full) << from;
  }
}

}  // namespace
}  // namespace dravenil::audio
