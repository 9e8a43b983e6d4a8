#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "dravenil-mp3/codec/encode/lametag.h"
#include "dravenil-mp3/codec/encode/streaming.h"
#include "dravenil-mp3/codec/frame.h"
#include "dravenil-mp3/codec/header.h"
#include "reference_decoder.h"

namespace {

namespace lametag = dravenil::mp3::codec::encode::lametag;
using dravenil::mp3::codec::encode::streaming::StreamingReservoir;
using dravenil::mp3::codec::frame::SideInfo;
using dravenil::mp3::codec::header::FrameHeader;

std::uint64_t be(const std::vector<std::uint8_t>& bytes, std::size_t at, unsigned count) {
  std::uint64_t value = 0;
  for (unsigned i = 0; i < count; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

TEST(LametagCrcTest, IsCrc16Arc) {
  const std::string check = "123456789";
  const std::vector<std::uint8_t> bytes(check.begin(), check.end());
  EXPECT_EQ(lametag::crc16(0, bytes), 0xBB3D);
  // Running over two pieces equals one pass.
  EXPECT_EQ(lametag::crc16(lametag::crc16(0, std::span(bytes).first(4)), std::span(bytes).subspan(4)), 0xBB3D);
  EXPECT_EQ(lametag::crc16(0, {}), 0);
}

TEST(TagStatsTest, PositionsAreThinnedAsTheStreamGrows) {
  lametag::TagStats stats(417);
  const std::vector<std::uint8_t> frame(100, 0x5A);
  for (int i = 0; i < 399; ++i) ASSERT_TRUE(stats.add_frame(frame).has_value());
  EXPECT_EQ(stats.positions().size(), 399u);
  ASSERT_TRUE(stats.add_frame(frame).has_value());
  ASSERT_EQ(stats.positions().size(), 200u);
  EXPECT_EQ(stats.stride(), 2u);
  for (std::size_t j = 0; j < 200; ++j) EXPECT_EQ(stats.positions()[j], 417 + 100 * 2 * (j + 1));
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(stats.add_frame(frame).has_value());
  ASSERT_EQ(stats.positions().size(), 200u);
  EXPECT_EQ(stats.stride(), 4u);
  for (std::size_t j = 0; j < 200; ++j) EXPECT_EQ(stats.positions()[j], 417 + 100 * 4 * (j + 1));
  EXPECT_EQ(stats.frames(), 800u);
  EXPECT_EQ(stats.bytes(), 417u + 80000u);
}

TEST(TagStatsTest, RefusesCountsBeyondFourBytes) {
  lametag::TagStats stats(0xFFFFFF00u);
  const std::vector<std::uint8_t> frame(0x100, 0);
  const auto refused = stats.add_frame(frame);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "byte count");
  EXPECT_EQ(stats.bytes(), 0xFFFFFF00u);
  EXPECT_EQ(stats.frames(), 1u);  // the count keeps its increment
  EXPECT_TRUE(stats.add_frame(std::vector<std::uint8_t>(0xFF, 0)).has_value());
}

const FrameHeader mono44{.bitrate = 64, .sample_rate = 44100, .mode = 2};
const FrameHeader stereo48{.bitrate = 128, .sample_rate = 48000, .mode = 0};

TEST(TagFrameTest, LayoutOfTheTag) {
  lametag::TagStats stats(mono44.frame_length());
  const std::vector<std::uint8_t> first(208, 1);
  const std::vector<std::uint8_t> second(209, 2);
  ASSERT_TRUE(stats.add_frame(first).has_value());
  ASSERT_TRUE(stats.add_frame(second).has_value());
  const auto frame = lametag::tag_frame(mono44, stats, 528, 1776);
  ASSERT_TRUE(frame.has_value());
  const auto& f = *frame;
  ASSERT_EQ(f.size(), 208u);
  EXPECT_EQ(be(f, 0, 4), mono44.to_bytes());
  for (std::size_t i = 4; i < 21; ++i) EXPECT_EQ(f[i], 0) << i;
  EXPECT_EQ(std::string(f.begin() + 21, f.begin() + 25), "Info");
  EXPECT_EQ(be(f, 25, 4), 15u);
  EXPECT_EQ(be(f, 29, 4), 2u);
  const std::uint64_t bytes = 208 + 208 + 209;
  EXPECT_EQ(be(f, 33, 4), bytes);
  // Entries 1 … 49 from the first position, 50 … 99 from the second.
  EXPECT_EQ(f[37], 0);
  for (std::size_t k = 1; k < 50; ++k) EXPECT_EQ(f[37 + k], 416 * 256 / bytes) << k;
  for (std::size_t k = 50; k < 100; ++k) EXPECT_EQ(f[37 + k], 255) << k;  // 625·256/625 capped
  EXPECT_EQ(std::string(f.begin() + 141, f.begin() + 150), "LAMEDrvnl");
  EXPECT_EQ(f[150], 0x01);
  EXPECT_EQ(f[162], 0x21);
  EXPECT_EQ(f[163], 0x06);
  EXPECT_EQ(f[164], 0xF0);
  EXPECT_EQ(f[165], 0x40);
  EXPECT_EQ(be(f, 169, 4), bytes);
  std::vector<std::uint8_t> music(first);
  music.insert(music.end(), second.begin(), second.end());
  EXPECT_EQ(be(f, 173, 2), lametag::crc16(0, music));
  EXPECT_EQ(be(f, 175, 2), lametag::crc16(0, std::span(f).first(175)));
  for (std::size_t i = 177; i < f.size(); ++i) EXPECT_EQ(f[i], 0) << i;

  lametag::TagStats stereo_stats(stereo48.frame_length());
  const auto stereo = lametag::tag_frame(stereo48, stereo_stats, 528, 0);
  ASSERT_TRUE(stereo.has_value());
  EXPECT_EQ(stereo->size(), 384u);
  EXPECT_EQ((*stereo)[36 + 144], 0x8C);
  EXPECT_EQ(be(*stereo, 190, 2), lametag::crc16(0, std::span(*stereo).first(190)));
  for (std::size_t k = 0; k < 100; ++k) EXPECT_EQ((*stereo)[36 + 16 + k], 0);  // no positions yet
}

TEST(TagFrameTest, RefusesGaplessFieldsOverTwelveBits) {
  lametag::TagStats stats(208);
  EXPECT_EQ(lametag::tag_frame(mono44, stats, 4096, 0).error(), "gapless fields");
  EXPECT_EQ(lametag::tag_frame(mono44, stats, 0, 4096).error(), "gapless fields");
  EXPECT_TRUE(lametag::tag_frame(mono44, stats, 4095, 4095).has_value());
}

// A stream of silent frames behind the Info frame, read by FFmpeg's demuxer:
// the Info frame is no audio, and the gapless fields trim the output to the
// samples that were put in.
TEST(TagFrameTest, ReferenceDemuxerAppliesCountsAndGaplessTrim) {
  for (const FrameHeader& header : {mono44, stereo48}) {
    for (const std::uint64_t samples : {0u, 1u, 5000u, 44100u}) {
      const std::uint64_t frames = std::max<std::uint64_t>((samples + 1057 + 1151) / 1152, 2);
      const auto padding = static_cast<std::uint32_t>(frames * 1152 - samples - 528);
      lametag::TagStats stats(header.frame_length());
      std::vector<std::vector<std::uint8_t>> audio;
      StreamingReservoir reservoir;
      for (std::uint64_t i = 0; i < frames; ++i) {
        auto out = reservoir.push(header, SideInfo{}, {});
        ASSERT_TRUE(out.has_value());
        audio.insert(audio.end(), out->begin(), out->end());
      }
      const auto rest = reservoir.finish();
      audio.insert(audio.end(), rest.begin(), rest.end());
      std::vector<std::uint8_t> stream;
      for (const auto& frame : audio) ASSERT_TRUE(stats.add_frame(frame).has_value());
      const auto info = lametag::tag_frame(header, stats, 528, padding);
      ASSERT_TRUE(info.has_value());
      ASSERT_EQ(info->size(), header.frame_length());
      stream = *info;
      for (const auto& frame : audio) stream.insert(stream.end(), frame.begin(), frame.end());
      ASSERT_EQ(stream.size(), stats.bytes());

      const auto decoded = dravenil::mp3::testing::decode_stream(stream);
      ASSERT_TRUE(decoded.has_value()) << decoded.error();
      EXPECT_EQ(decoded->packets, static_cast<std::int64_t>(frames));
      if (samples == 0) {
        // Everything is delay and padding: no audio comes out at all.
        EXPECT_TRUE(decoded->decoded.samples.empty() || decoded->decoded.samples[0].empty());
        continue;
      }
      ASSERT_EQ(decoded->decoded.channels, header.channels());
      EXPECT_EQ(decoded->decoded.sample_rate, header.sample_rate);
      EXPECT_EQ(decoded->decoded.samples[0].size(), samples) << header.sample_rate << " " << samples;
    }
  }
}

}  // namespace
