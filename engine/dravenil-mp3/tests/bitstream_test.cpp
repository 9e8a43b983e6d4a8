#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "bit_reader.h"
#include "dravenil-mp3/codec/bitio.h"
#include "dravenil-mp3/codec/encode/bitstream.h"
#include "dravenil-mp3/codec/encode/streaming.h"
#include "dravenil-mp3/codec/frame.h"
#include "dravenil-mp3/codec/header.h"

namespace {

using dravenil::mp3::codec::bitio::BitWriter;
using dravenil::mp3::codec::encode::bitstream::Scalefactors;
using dravenil::mp3::codec::encode::bitstream::serialize_scalefactors;
using dravenil::mp3::codec::encode::bitstream::serialize_side_info;
using dravenil::mp3::codec::encode::streaming::StreamingReservoir;
using dravenil::mp3::codec::frame::BlockType;
using dravenil::mp3::codec::frame::SideInfo;
using dravenil::mp3::codec::header::FrameHeader;
using dravenil::mp3::testing::BitReader;

TEST(FrameHeaderTest, WordsAndLengths) {
  struct Case {
    FrameHeader header;
    std::uint32_t word;
    std::uint32_t length;
  };
  const Case cases[] = {
      {{.bitrate = 128, .sample_rate = 44100, .mode = 1}, 0xFFFB9064, 417},
      {{.bitrate = 128, .sample_rate = 44100, .mode = 0, .padding = true}, 0xFFFB9244, 418},
      {{.bitrate = 64, .sample_rate = 48000, .mode = 2}, 0xFFFB54C4, 192},
      {{.bitrate = 192, .sample_rate = 48000, .mode = 0, .copyright = true, .original = false}, 0xFFFBB448, 576},
      // Unknown rates fall back to index 0 ("free") and the 44.1 kHz code.
      {{.bitrate = 100, .sample_rate = 22050, .emphasis = 3, .mode = 2}, 0xFFFB00C7, 653},
      {{.bitrate = 320, .sample_rate = 32000, .mode = 0}, 0xFFFBE844, 1440},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.header.to_bytes(), c.word) << std::hex << c.word;
    EXPECT_EQ(c.header.frame_length(), c.length) << std::hex << c.word;
  }
  const FrameHeader mono{.bitrate = 64, .sample_rate = 44100, .mode = 2};
  EXPECT_EQ(mono.main_data_length(), 208u - 21u);
  const FrameHeader stereo{.bitrate = 192, .sample_rate = 44100, .mode = 1};
  EXPECT_EQ(stereo.main_data_length(), 626u - 36u);
  const FrameHeader tiny{.bitrate = 8, .sample_rate = 48000, .mode = 0};
  EXPECT_EQ(tiny.main_data_length(), 0u);
}

TEST(BitWriterTest, PacksMostSignificantBitFirst) {
  auto writer = BitWriter::with_capacity(4);
  writer.write(0b101, 3);
  EXPECT_EQ(writer.bit_position(), 3u);
  EXPECT_EQ(std::move(writer).finish(), (std::vector<std::uint8_t>{0b1010'0000}));

  auto mixed = BitWriter::with_capacity(8);
  mixed.write(0xFFFFFFFF, 0);
  mixed.write(1, 1);
  mixed.write(0xDEADBEEF, 32);
  mixed.write(0x7F, 7);
  EXPECT_EQ(std::move(mixed).finish(), (std::vector<std::uint8_t>{0xEF, 0x56, 0xDF, 0x77, 0xFF}));

  EXPECT_TRUE(BitWriter::with_capacity(0).finish().empty());
}

SideInfo sample_side_info() {
  SideInfo side;
  auto& a = side.granules[0][0];
  a.part2_3_length = 4095;
  a.big_values = 288;
  a.global_gain = 210;
  a.scalefac_compress = 15;
  a.table_select = {31, 24, 13};
  a.region0_count = 15;
  a.region1_count = 7;
  a.preflag = true;
  a.count1table_select = true;
  auto& b = side.granules[1][1];
  b.part2_3_length = 1;
  b.big_values = 3;
  b.global_gain = 1;
  b.window_switching_flag = true;
  b.block_type = BlockType::short_;
  b.table_select = {5, 16, 0};
  b.subblock_gain = {7, 0, 5};
  b.scalefac_scale = true;
  return side;
}

TEST(SideInfoTest, ReadsBackFieldForField) {
  for (const bool mono : {true, false}) {
    SideInfo side = sample_side_info();
    side.main_data_begin = 511;
    auto writer = BitWriter::with_capacity(32);
    serialize_side_info(writer, side, mono);
    const auto bytes = std::move(writer).finish();
    ASSERT_EQ(bytes.size(), mono ? 17u : 32u);

    BitReader r(bytes);
    EXPECT_EQ(r.read(9), 511u);
    EXPECT_EQ(r.read(mono ? 5 : 3), 0u);
    EXPECT_EQ(r.read(mono ? 4 : 8), 0u);
    const unsigned channels = mono ? 1 : 2;
    for (unsigned gr = 0; gr < 2; ++gr) {
      for (unsigned ch = 0; ch < channels; ++ch) {
        const auto& g = side.granules[gr][ch];
        EXPECT_EQ(r.read(12), g.part2_3_length);
        EXPECT_EQ(r.read(9), g.big_values);
        EXPECT_EQ(r.read(8), g.global_gain);
        EXPECT_EQ(r.read(4), g.scalefac_compress);
        EXPECT_EQ(r.read(1), g.window_switching_flag ? 1u : 0u);
        if (g.window_switching_flag) {
          EXPECT_EQ(r.read(2), static_cast<unsigned>(g.block_type));
          EXPECT_EQ(r.read(1), 0u);
          EXPECT_EQ(r.read(5), g.table_select[0]);
          EXPECT_EQ(r.read(5), g.table_select[1]);
          for (const auto gain : g.subblock_gain) EXPECT_EQ(r.read(3), gain);
        } else {
          for (const auto table : g.table_select) EXPECT_EQ(r.read(5), table);
          EXPECT_EQ(r.read(4), g.region0_count);
          EXPECT_EQ(r.read(3), g.region1_count);
        }
        EXPECT_EQ(r.read(1), g.preflag ? 1u : 0u);
        EXPECT_EQ(r.read(1), g.scalefac_scale ? 1u : 0u);
        EXPECT_EQ(r.read(1), g.count1table_select ? 1u : 0u);
      }
    }
    EXPECT_EQ(r.position(), mono ? 136u : 256u);
  }
}

Scalefactors counting_scalefactors() {
  Scalefactors sf{};
  for (unsigned i = 0; i < 39; ++i) sf[i] = static_cast<std::uint8_t>((i * 5 + 3) % 16);
  return sf;
}

TEST(ScalefactorTest, LongAndShortLayouts) {
  const Scalefactors sf = counting_scalefactors();
  struct Case {
    std::uint16_t compress;
    unsigned slen1;
    unsigned slen2;
  };
  // Every entry of the slen table, read back through both block layouts.
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2},  {3, 0, 3},  {4, 3, 0},  {5, 1, 1},  {6, 1, 2},  {7, 1, 3},
                        {8, 2, 1}, {9, 2, 2}, {10, 2, 3}, {11, 3, 1}, {12, 3, 2}, {13, 3, 3}, {14, 4, 2}, {15, 4, 3}};
  for (const Case& c : cases) {
    for (const bool short_blocks : {false, true}) {
      SideInfo side;
      auto& g = side.granules[1][1];
      g.scalefac_compress = c.compress;
      g.window_switching_flag = short_blocks;
      g.block_type = short_blocks ? BlockType::short_ : BlockType::normal;
      auto writer = BitWriter::with_capacity(64);
      serialize_scalefactors(writer, side, 1, 1, sf);
      const std::uint64_t bits = writer.bit_position();
      const auto bytes = std::move(writer).finish();
      BitReader r(bytes);
      const auto mask = [](unsigned value, unsigned width) { return value & ((1u << width) - 1u); };
      if (short_blocks) {
        EXPECT_EQ(bits, 18u * c.slen1 + 18u * c.slen2) << c.compress;
        for (unsigned b = 0; b < 12; ++b) {
          const unsigned width = b < 6 ? c.slen1 : c.slen2;
          for (unsigned w = 0; w < 3; ++w) EXPECT_EQ(r.read(width), mask(sf[3 * b + w], width));
        }
      } else {
        EXPECT_EQ(bits, 11u * c.slen1 + 10u * c.slen2) << c.compress;
        for (unsigned b = 0; b < 21; ++b) {
          const unsigned width = b < 11 ? c.slen1 : c.slen2;
          EXPECT_EQ(r.read(width), mask(sf[b], width));
        }
      }
    }
  }
}

TEST(ScalefactorTest, GranuleOneSkipsGroupsSharedThroughScfsi) {
  SideInfo side;
  side.granules[0][0].scalefac_compress = 15;  // 4 and 3 bits
  side.granules[1][0].scalefac_compress = 15;
  side.scfsi[0] = {true, false, true, false};
  auto writer = BitWriter::with_capacity(16);
  serialize_scalefactors(writer, side, 1, 0, counting_scalefactors());
  EXPECT_EQ(writer.bit_position(), 5u * 4u + 5u * 3u);
  auto first = BitWriter::with_capacity(16);
  serialize_scalefactors(first, side, 0, 0, counting_scalefactors());
  EXPECT_EQ(first.bit_position(), 11u * 4u + 10u * 3u);
}

// A mono 64 kbit/s 48 kHz stream: L = 192, D = 171.
const FrameHeader small_mono{.bitrate = 64, .sample_rate = 48000, .mode = 2};

// Side information whose part2_3_length total is `bytes` whole bytes.
SideInfo side_for_bytes(std::uint32_t bytes) {
  SideInfo side;
  const std::uint32_t bits = bytes * 8;
  side.granules[0][0].part2_3_length = static_cast<std::uint16_t>(std::min<std::uint32_t>(bits, 4095));
  side.granules[1][0].part2_3_length = static_cast<std::uint16_t>(bits - side.granules[0][0].part2_3_length);
  return side;
}

std::vector<std::uint8_t> numbered(std::size_t count, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

std::uint32_t back_pointer(const std::vector<std::uint8_t>& frame) { return BitReader(frame, 32).read(9); }

TEST(ReservoirTest, EmptyMainDataStillGetsAZeroFilledFrame) {
  StreamingReservoir reservoir;
  const auto out = reservoir.push(small_mono, SideInfo{}, {});
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->empty());
  EXPECT_EQ(reservoir.main_end(), 0u);
  EXPECT_EQ(reservoir.physical_end(), 171u);
  EXPECT_EQ(reservoir.frames(), 1u);
  const auto rest = reservoir.finish();
  ASSERT_EQ(rest.size(), 1u);
  const auto& frame = rest.front();
  ASSERT_EQ(frame.size(), 192u);
  EXPECT_EQ(frame[0], 0xFF);
  EXPECT_EQ(frame[1], 0xFB);
  EXPECT_TRUE(std::all_of(frame.begin() + 21, frame.end(), [](std::uint8_t b) { return b == 0; }));

  // Empty frames still move main_end up to where their data would start.
  StreamingReservoir empty;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(empty.push(small_mono, SideInfo{}, {}).has_value());
  EXPECT_EQ(empty.main_end(), 3u * 171u - 511u);
}

TEST(ReservoirTest, MainDataSpansEarlierAreasAndItsOwn) {
  StreamingReservoir reservoir;
  // Three frames with little data leave 3 × 171 − 30 = 483 free bytes behind.
  for (int i = 0; i < 3; ++i) {
    const auto out = reservoir.push(small_mono, side_for_bytes(10), numbered(10, static_cast<std::uint8_t>(10 * i)));
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->empty());
  }
  EXPECT_EQ(reservoir.main_end(), 30u);
  // 483 bytes before its area plus all 171 of its own.
  const auto big = numbered(483 + 171, 100);
  const auto out = reservoir.push(small_mono, side_for_bytes(483 + 171), big);
  ASSERT_TRUE(out.has_value()) << out.error();
  ASSERT_EQ(out->size(), 4u);
  std::vector<std::uint8_t> areas;
  for (const auto& frame : *out) {
    ASSERT_EQ(frame.size(), 192u);
    areas.insert(areas.end(), frame.begin() + 21, frame.end());
  }
  EXPECT_EQ(back_pointer((*out)[0]), 0u);
  EXPECT_EQ(back_pointer((*out)[3]), 483u);
  std::vector<std::uint8_t> expected = numbered(30, 0);
  expected.insert(expected.end(), big.begin(), big.end());
  EXPECT_EQ(areas, expected);
  EXPECT_EQ(reservoir.pending_count(), 0u);

  // Nothing is left behind, so the next frame cannot use more than its own area.
  const auto over = reservoir.push(small_mono, side_for_bytes(172), numbered(172, 0));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), "rate loop outran available main-data capacity");
}

TEST(ReservoirTest, StartJumpsForwardWhenFreeSpaceExceedsTheBackPointer) {
  StreamingReservoir reservoir;
  ASSERT_TRUE(reservoir.push(small_mono, side_for_bytes(1), {7}).has_value());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(reservoir.push(small_mono, SideInfo{}, {}).has_value());
  // E = 684, F = 1: the next frame may begin no earlier than 684 − 511 = 173.
  const auto out = reservoir.push(small_mono, side_for_bytes(2), {1, 2});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(reservoir.main_end(), 175u);
  ASSERT_EQ(out->size(), 1u);  // frame 0 lies wholly behind 175
  EXPECT_EQ((*out)[0][21], 7);

  const auto rest = reservoir.finish();
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_EQ(rest[0][21 + 1], 0);  // skipped bytes stay zero
  EXPECT_EQ(rest[0][21 + 2], 1);
  EXPECT_EQ(rest[0][21 + 3], 2);
  EXPECT_EQ(back_pointer(rest.back()), 511u);
}

TEST(ReservoirTest, FinishEmitsUnfilledFramesWithZeroAreas) {
  StreamingReservoir reservoir;
  std::size_t total = 0;
  for (int i = 0; i < 5; ++i) {
    const auto out = reservoir.push(small_mono, side_for_bytes(3), numbered(3, 1));
    ASSERT_TRUE(out.has_value());
    for (const auto& frame : *out) total += frame.size();
  }
  const auto rest = reservoir.finish();
  for (const auto& frame : rest) total += frame.size();
  EXPECT_EQ(total, 5u * 192u);
  EXPECT_TRUE(reservoir.finish().empty());
}

TEST(ReservoirTest, RefusesBrokenSideInformation) {
  const auto refuse = [](SideInfo side, std::size_t bytes, std::string_view message) {
    StreamingReservoir reservoir;
    const auto out = reservoir.push(small_mono, side, std::vector<std::uint8_t>(bytes, 0));
    ASSERT_FALSE(out.has_value()) << message;
    EXPECT_EQ(out.error(), message);
  };
  SideInfo table4;
  table4.granules[0][0].table_select[1] = 4;
  refuse(table4, 0, "side-info field");
  SideInfo table14;
  table14.granules[1][0].table_select[2] = 14;
  refuse(table14, 0, "side-info field");
  SideInfo mixed;
  mixed.granules[0][0].mixed_block_flag = true;
  mixed.granules[0][0].window_switching_flag = true;
  mixed.granules[0][0].block_type = BlockType::short_;
  refuse(mixed, 0, "side-info field");
  SideInfo flag_mismatch;
  flag_mismatch.granules[0][0].block_type = BlockType::stop;
  refuse(flag_mismatch, 0, "side-info field");
  SideInfo private_bits;
  private_bits.private_bits = 1;
  refuse(private_bits, 0, "side-info field");
  SideInfo gains;
  gains.granules[1][0].subblock_gain[0] = 8;
  refuse(gains, 0, "side-info field");

  SideInfo bits;
  bits.granules[0][0].part2_3_length = 17;  // three bytes
  refuse(bits, 2, "main-data bit count");
  refuse(bits, 4, "main-data bit count");
  {
    StreamingReservoir reservoir;
    EXPECT_TRUE(reservoir.push(small_mono, bits, std::vector<std::uint8_t>(3, 0)).has_value());
  }
  // Channel 1 is checked only in stereo.
  SideInfo second_channel;
  second_channel.granules[0][1].table_select[0] = 4;
  StreamingReservoir mono;
  EXPECT_TRUE(mono.push(small_mono, second_channel, {}).has_value());
  StreamingReservoir stereo;
  const FrameHeader joint{.bitrate = 128, .sample_rate = 44100, .mode = 0};
  EXPECT_FALSE(stereo.push(joint, second_channel, {}).has_value());
}

TEST(ReservoirTest, NinthPendingFrameIsRefused) {
  // One byte per frame keeps main_end inside frame 0's area, so nothing is released.
  const FrameHeader header{.bitrate = 32, .sample_rate = 48000, .mode = 2};  // L 96, D 75
  StreamingReservoir reservoir;
  std::size_t emitted = 0;
  for (int i = 0; i < 8; ++i) {
    const auto out = reservoir.push(header, side_for_bytes(1), {1});
    ASSERT_TRUE(out.has_value()) << i << " " << out.error();
    emitted += out->size();
  }
  EXPECT_EQ(emitted, 0u);
  const auto ninth = reservoir.push(header, side_for_bytes(1), {1});
  ASSERT_FALSE(ninth.has_value());
  EXPECT_EQ(ninth.error(), "pending reservoir frame bound exceeded");
}

}  // namespace
