#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "bit_reader.h"
#include "codec/encode/huffman/tables.h"
#include "dravenil-mp3/codec/bitio.h"
#include "dravenil-mp3/codec/encode/huffman.h"
#include "dravenil-mp3/codec/encode/huffman/cost.h"
#include "dravenil-mp3/codec/encode/streaming.h"
#include "dravenil-mp3/codec/frame.h"
#include "dravenil-mp3/codec/header.h"
#include "reference_decoder.h"

namespace {

namespace huffman = dravenil::mp3::codec::encode::huffman;
using dravenil::mp3::codec::bitio::BitWriter;
using dravenil::mp3::codec::encode::huffman::cost::best_pair_table;
using dravenil::mp3::codec::encode::huffman::cost::best_quad_table;
using dravenil::mp3::codec::encode::streaming::StreamingReservoir;
using dravenil::mp3::codec::frame::BlockType;
using dravenil::mp3::codec::frame::GranuleInfo;
using dravenil::mp3::codec::frame::SideInfo;
using dravenil::mp3::codec::header::FrameHeader;
using Granule = std::array<std::int32_t, 576>;

const FrameHeader at44{.bitrate = 320, .sample_rate = 44100, .mode = 2};
const FrameHeader at48{.bitrate = 320, .sample_rate = 48000, .mode = 2};

// Every book of the standard is a prefix code whose codes fit their lengths;
// a mistyped code or length breaks one of the two.
TEST(HuffmanTablesTest, BooksArePrefixCodes) {
  struct Book {
    std::vector<std::uint32_t> codes;
    std::vector<unsigned> lengths;
  };
  std::vector<Book> books;
  const auto& tables = huffman::pair_tables();
  for (const unsigned t : {1u, 2u, 3u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 15u, 16u, 24u}) {
    const auto& table = tables[t];
    Book book;
    for (unsigned i = 0; i < table.xlen * table.xlen; ++i) {
      book.codes.push_back(table.codes[i]);
      book.lengths.push_back(table.lengths[i]);
    }
    books.push_back(book);
  }
  Book quad;
  for (unsigned i = 0; i < 16; ++i) {
    quad.codes.push_back(huffman::quad_a_codes[i]);
    quad.lengths.push_back(huffman::quad_a_lengths[i]);
  }
  books.push_back(quad);

  for (std::size_t b = 0; b < books.size(); ++b) {
    const Book& book = books[b];
    double kraft = 0;
    for (std::size_t i = 0; i < book.codes.size(); ++i) {
      ASSERT_LT(book.codes[i], 1u << book.lengths[i]) << "book " << b << " entry " << i;
      kraft += std::ldexp(1.0, -static_cast<int>(book.lengths[i]));
      for (std::size_t j = 0; j < book.codes.size(); ++j) {
        if (i == j || book.lengths[j] < book.lengths[i]) continue;
        const std::uint32_t head = book.codes[j] >> (book.lengths[j] - book.lengths[i]);
        ASSERT_FALSE(head == book.codes[i]) << "book " << b << ": entry " << i << " prefixes " << j;
      }
    }
    EXPECT_LE(kraft, 1.0) << "book " << b;
  }
  for (unsigned t = 0; t < 32; ++t) {
    EXPECT_EQ(tables[t].empty(), t == 0 || t == 4 || t == 14) << t;
  }
  EXPECT_EQ(tables[23].max_magnitude(), 8206u);
  EXPECT_EQ(tables[31].max_magnitude(), 8206u);
  EXPECT_EQ(tables[16].max_magnitude(), 16u);
  EXPECT_EQ(tables[24].max_magnitude(), 30u);
}

TEST(HuffmanSelectTest, EdgeCasesOfTheRegionLayout) {
  Granule zeros{};
  const auto silent = huffman::select(at44, zeros, BlockType::normal);
  EXPECT_EQ(silent.info.big_values, 0u);
  EXPECT_EQ(silent.info.table_select, (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_FALSE(silent.info.count1table_select);
  EXPECT_EQ(silent.bits, 0u);
  auto writer = BitWriter::with_capacity(8);
  EXPECT_EQ(huffman::encode(zeros, silent.info, at44, writer), 0u);

  // 143 all-zero quadruples at one bit, then the last at four bits and a sign.
  Granule top_one{};
  top_one[575] = 1;
  const auto ones = huffman::select(at44, top_one, BlockType::normal);
  EXPECT_EQ(ones.info.big_values, 0u);
  EXPECT_FALSE(ones.info.count1table_select);
  EXPECT_EQ(ones.bits, 148u);
  EXPECT_EQ(best_quad_table(top_one, 0, 576).bits, 148u);

  Granule raised{};
  raised[572] = 2;
  raised[575] = 1;
  EXPECT_EQ(huffman::select(at44, raised, BlockType::normal).info.big_values, 288u);

  // Window-switched blocks split at line 36 with no region 2.
  Granule wide{};
  for (std::size_t i = 0; i < 400; ++i) wide[i] = static_cast<std::int32_t>(i % 7) - 3;
  for (const BlockType type : {BlockType::start, BlockType::short_, BlockType::stop}) {
    const auto s = huffman::select(at44, wide, type);
    EXPECT_TRUE(s.info.window_switching_flag);
    EXPECT_EQ(s.info.block_type, type);
    EXPECT_EQ(s.info.region0_count, 0u);
    EXPECT_EQ(s.info.region1_count, 0u);
    EXPECT_EQ(s.info.table_select[2], 0u);
    EXPECT_EQ(s.bits, best_pair_table(wide, 0, 36).bits + best_pair_table(wide, 36, 400).bits +
                          best_quad_table(wide, 400, 400).bits);
  }
  Granule narrow{};
  narrow[10] = 5;
  const auto short_span = huffman::select(at44, narrow, BlockType::short_);
  EXPECT_EQ(short_span.info.big_values, 6u);
  EXPECT_EQ(short_span.info.table_select[1], 0u);  // region 1 is empty below line 36

  // A full span still keeps the counts within their field widths.
  Granule full{};
  full.fill(2);
  for (const FrameHeader& header : {at44, at48}) {
    const auto s = huffman::select(header, full, BlockType::normal);
    EXPECT_EQ(s.info.big_values, 288u);
    EXPECT_LE(s.info.region0_count, 15u);
    EXPECT_LE(s.info.region1_count, 7u);
  }
  // A third and two thirds of 288 lines (96 and 192): region 0 ends at the
  // boundary 90 (44.1 kHz) or 88 (48 kHz), region 2 starts at 162 or 190.
  Granule mid{};
  std::fill(mid.begin(), mid.begin() + 288, 2);
  const auto m44 = huffman::select(at44, mid, BlockType::normal);
  EXPECT_EQ(m44.info.region0_count, 12u);
  EXPECT_EQ(m44.info.region1_count, 3u);
  const auto m48 = huffman::select(at48, mid, BlockType::normal);
  EXPECT_EQ(m48.info.region0_count, 12u);
  EXPECT_EQ(m48.info.region1_count, 4u);
}

TEST(HuffmanSelectTest, TableChoiceByLargestMagnitude) {
  struct Case {
    std::int32_t magnitude;
    std::vector<unsigned> allowed;
  };
  const Case cases[] = {
      {15, {13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
      {16, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
      {8206, {23, 31}},
  };
  for (const Case& c : cases) {
    Granule values{};
    values[0] = c.magnitude;
    values[1] = -1;
    const auto choice = best_pair_table(values, 0, 2);
    EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), choice.table), c.allowed.end())
        << c.magnitude << " chose " << int(choice.table);
  }
  // Tables 1, 2, 5, 7 and 10 all code (1, 0) and (0, 0) in 4 bits with the
  // sign: the lowest number wins the tie.
  Granule tie{};
  tie[0] = 1;
  const auto choice = best_pair_table(tie, 0, 4);
  EXPECT_EQ(choice.table, 1u);
  EXPECT_EQ(choice.bits, 4u);
  // Table B wins only when strictly cheaper: every quadruple full.
  Granule full_quads{};
  std::fill(full_quads.begin(), full_quads.begin() + 8, 1);
  const auto quads = best_quad_table(full_quads, 0, 8);
  EXPECT_TRUE(quads.table_b);
  EXPECT_EQ(quads.bits, 2u * (4 + 4));
  EXPECT_THROW(best_pair_table(tie, 0, 577), std::logic_error);
}

Granule random_granule(std::mt19937& rng, std::size_t lines, std::int32_t largest) {
  Granule values{};
  std::geometric_distribution<std::int32_t> size(0.35);
  std::bernoulli_distribution negative(0.5);
  for (std::size_t i = 0; i < lines; ++i) {
    std::int32_t magnitude = std::min(size(rng), largest);
    if (i % 97 == 3) magnitude = largest;
    values[i] = negative(rng) ? -magnitude : magnitude;
  }
  return values;
}

// Reads back what encode wrote with a brute-force search of the books.
Granule read_back(const std::vector<std::uint8_t>& bytes, const GranuleInfo& info, const FrameHeader& header,
                  std::uint64_t bits) {
  dravenil::mp3::testing::BitReader reader(bytes);
  const auto& tables = huffman::pair_tables();
  Granule values{};
  const std::size_t n = 2u * info.big_values;
  std::size_t r1 = 0;
  std::size_t r2 = n;
  if (info.window_switching_flag) {
    r1 = std::min<std::size_t>(n, 36);
  } else {
    const auto& bounds = header.sample_rate == 48000
                             ? std::array<std::uint16_t, 23>{0,  4,  8,   12,  16,  20,  24,  30,  36,  42,  50, 60,
                                                             72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576}
                             : std::array<std::uint16_t, 23>{0,  4,  8,   12,  16,  20,  24,  30,  36,  44,  52, 62,
                                                             74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576};
    r1 = std::min<std::size_t>(n, bounds[info.region0_count + 1]);
    r2 = std::max(r1, std::min<std::size_t>(n, bounds[std::min(info.region0_count + info.region1_count, 20) + 2]));
  }
  const auto read_code = [&](const std::uint16_t* codes, const std::uint8_t* lengths, unsigned count) {
    std::uint32_t code = 0;
    for (unsigned length = 1; length <= 19; ++length) {
      code = (code << 1) | reader.read(1);
      for (unsigned i = 0; i < count; ++i) {
        if (lengths[i] == length && codes[i] == code) return i;
      }
    }
    ADD_FAILURE() << "no code matched";
    return 0u;
  };
  for (std::size_t j = 0; j < n; j += 2) {
    const unsigned region = j < r1 ? 0 : (j >= r2 ? 2 : 1);
    const auto& table = tables[info.table_select[region]];
    if (table.empty()) continue;
    const unsigned index = read_code(table.codes, table.lengths, table.xlen * table.xlen);
    std::int32_t pair[2] = {static_cast<std::int32_t>(index / table.xlen),
                            static_cast<std::int32_t>(index % table.xlen)};
    for (auto& v : pair) {
      if (table.linbits > 0 && v == 15) v += static_cast<std::int32_t>(reader.read(table.linbits));
      if (v != 0 && reader.read(1) == 1) v = -v;
    }
    values[j] = pair[0];
    values[j + 1] = pair[1];
  }
  std::uint16_t quad_codes[16];
  std::uint8_t quad_lengths[16];
  for (unsigned i = 0; i < 16; ++i) {
    quad_codes[i] = info.count1table_select ? static_cast<std::uint16_t>(15 - i) : huffman::quad_a_codes[i];
    quad_lengths[i] = info.count1table_select ? 4 : huffman::quad_a_lengths[i];
  }
  for (std::size_t q = n; reader.position() < bits && q + 4 <= 576; q += 4) {
    const unsigned index = read_code(quad_codes, quad_lengths, 16);
    for (unsigned i = 0; i < 4; ++i) {
      std::int32_t v = (index >> (3 - i)) & 1;
      if (v != 0 && reader.read(1) == 1) v = -v;
      values[q + i] = v;
    }
  }
  EXPECT_EQ(reader.position(), bits);
  return values;
}

TEST(HuffmanEncodeTest, WritesExactlyWhatSelectPrices) {
  std::mt19937 rng(7);
  struct Case {
    std::size_t lines;
    std::int32_t largest;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {575, 1}, {576, 1}, {100, 3}, {300, 15}, {576, 40}, {200, 8206}, {574, 2}};
  for (const Case& c : cases) {
    for (const BlockType type : {BlockType::normal, BlockType::start, BlockType::short_, BlockType::stop}) {
      for (const FrameHeader& header : {at44, at48}) {
        const Granule values = random_granule(rng, c.lines, c.largest);
        const auto selection = huffman::select(header, values, type);
        auto writer = BitWriter::with_capacity(1024);
        const std::uint64_t bits = huffman::encode(values, selection.info, header, writer);
        EXPECT_EQ(bits, selection.bits) << c.lines << " " << c.largest;
        const auto bytes = std::move(writer).finish();
        EXPECT_EQ(read_back(bytes, selection.info, header, bits), values) << c.lines << " " << c.largest;
      }
    }
  }
}

// One mono frame whose granule 0 carries `values` with no scalefactors;
// granule 1 is silent. The gain keeps escaped magnitudes within the range a
// decoder's fixed-point dequantiser represents.
std::vector<std::uint8_t> frame_with(const Granule& values, const GranuleInfo& info, const FrameHeader& header) {
  SideInfo side;
  side.granules[0][0] = info;
  side.granules[0][0].global_gain = 150;
  side.granules[1][0].global_gain = 150;
  auto writer = BitWriter::with_capacity(1024);
  const std::uint64_t bits = huffman::encode(values, info, header, writer);
  EXPECT_LE(bits, 4095u);
  side.granules[0][0].part2_3_length = static_cast<std::uint16_t>(bits);
  StreamingReservoir reservoir;
  auto out = reservoir.push(header, side, std::move(writer).finish());
  EXPECT_TRUE(out.has_value());
  auto rest = reservoir.finish();
  out->insert(out->end(), rest.begin(), rest.end());
  EXPECT_EQ(out->size(), 1u);
  return out->front();
}

std::vector<float> decode_one(const std::vector<std::uint8_t>& frame, const FrameHeader& header) {
  // A silent frame after it carries the tail of the synthesis filter.
  const auto silent = frame_with(Granule{}, GranuleInfo{}, header);
  const auto decoded = dravenil::mp3::testing::decode_frames({frame, silent});
  EXPECT_TRUE(decoded.has_value()) << decoded.error();
  if (!decoded) return {};
  EXPECT_EQ(decoded->samples.at(0).size(), 2304u);
  return decoded->samples.at(0);
}

// The decoder is linear in the dequantised lines sign(v)·|v|^(4/3), so a
// granule must decode to the sum of the single-line responses weighted that
// way: the values went through the books exactly as written.
class ReferenceDecodeTest : public ::testing::Test {
 protected:
  static const std::vector<float>& response(std::size_t line) {
    static std::map<std::size_t, std::vector<float>> cache;
    auto [it, fresh] = cache.try_emplace(line);
    if (fresh) {
      Granule one{};
      one[line] = 1;
      it->second = decode_one(frame_with(one, huffman::select(at44, one, BlockType::normal).info, at44), at44);
    }
    return it->second;
  }

  static void expect_decodes_to(const Granule& values, const GranuleInfo& info, const std::string& what) {
    const auto decoded = decode_one(frame_with(values, info, at44), at44);
    ASSERT_EQ(decoded.size(), 2304u) << what;
    std::vector<double> expected(2304, 0.0);
    for (std::size_t line = 0; line < 576; ++line) {
      if (values[line] == 0) continue;
      const double weight = std::copysign(std::pow(std::abs(double(values[line])), 4.0 / 3.0), values[line]);
      const auto& basis = response(line);
      for (std::size_t i = 0; i < 2304; ++i) expected[i] += weight * basis[i];
    }
    double peak = 0;
    double worst = 0;
    for (std::size_t i = 0; i < 2304; ++i) {
      peak = std::max(peak, std::abs(expected[i]));
      worst = std::max(worst, std::abs(expected[i] - decoded[i]));
    }
    EXPECT_GT(peak, 0.0) << what;
    EXPECT_LT(worst, 1e-4 * peak) << what;
  }
};

TEST_F(ReferenceDecodeTest, EveryCodeOfEveryPairTable) {
  const auto& tables = huffman::pair_tables();
  std::mt19937 rng(11);
  for (unsigned t = 1; t < 32; ++t) {
    const auto& table = tables[t];
    if (table.empty()) continue;
    // Every (x, y) of the book, 128 pairs to a frame, spread over the lines.
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::int32_t x = 0; x < table.xlen; ++x) {
      for (std::int32_t y = 0; y < table.xlen; ++y) pairs.emplace_back(x, y);
    }
    std::shuffle(pairs.begin(), pairs.end(), rng);
    const auto escaped = [&](std::int32_t v) {
      if (table.linbits == 0 || v < 15) return v;
      return 15 + static_cast<std::int32_t>(rng() % (1u << table.linbits));
    };
    for (std::size_t first = 0; first < pairs.size(); first += 128) {
      Granule values{};
      const std::size_t count = std::min<std::size_t>(128, pairs.size() - first);
      for (std::size_t p = 0; p < count; ++p) {
        const auto [x, y] = pairs[first + p];
        values[2 * p] = (rng() & 1) ? -escaped(x) : escaped(x);
        values[2 * p + 1] = (rng() & 1) ? -escaped(y) : escaped(y);
      }
      GranuleInfo info;
      info.big_values = static_cast<std::uint16_t>(count);
      info.table_select = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t)};
      info.region0_count = 3;
      info.region1_count = 4;
      expect_decodes_to(values, info, "table " + std::to_string(t));
    }
  }
}

TEST_F(ReferenceDecodeTest, SelectedLayoutsAndBothCount1Tables) {
  std::mt19937 rng(5);
  struct Case {
    std::size_t lines;
    std::int32_t largest;
  };
  for (const Case c : {Case{576, 1}, Case{120, 4}, Case{300, 2}, Case{60, 200}, Case{160, 15}}) {
    const Granule values = random_granule(rng, c.lines, c.largest);
    const auto selection = huffman::select(at44, values, BlockType::normal);
    expect_decodes_to(values, selection.info, "lines " + std::to_string(c.lines));
    auto other = selection.info;
    other.count1table_select = !other.count1table_select;
    expect_decodes_to(values, other, "other count1 table, lines " + std::to_string(c.lines));
  }
}

}  // namespace
