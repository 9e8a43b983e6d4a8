#include "dravenil-mp3/codec/encode/huffman.h"

#include <algorithm>
#include <stdexcept>

#include "codec/encode/huffman/tables.h"
#include "dravenil-mp3/codec/bands.h"
#include "dravenil-mp3/codec/bitio.h"
#include "dravenil-mp3/codec/encode/huffman/cost.h"
#include "dravenil-mp3/codec/header.h"

namespace dravenil::mp3::codec::encode::huffman {

namespace {

using frame::BlockType;

std::uint32_t abs_value(std::int32_t value) {
  return value < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(value)) : static_cast<std::uint32_t>(value);
}

// Window-switched blocks split at line 36 and have no region 2.
constexpr std::size_t switched_split = 36;

struct Edges {
  std::size_t r1;
  std::size_t r2;
};

Edges long_edges(const std::array<std::uint16_t, 23>& bounds, std::size_t end, unsigned region0, unsigned region1) {
  const std::size_t r1 = std::min<std::size_t>(end, bounds[std::min(region0, 21u) + 1]);
  const std::size_t r2 = std::max(r1, std::min<std::size_t>(end, bounds[std::min(region0 + region1, 20u) + 2]));
  return {r1, r2};
}

}  // namespace

Selection select(const header::FrameHeader& header, Values values, BlockType block_type) {
  // c: end of the pair region, z: one past the last nonzero line.
  std::size_t c = 0;
  for (std::size_t i = 576; i-- > 0;) {
    if (abs_value(values[i]) > 1) {
      c = 2 * (i / 2) + 2;
      break;
    }
  }
  std::size_t z = 0;
  for (std::size_t i = 576; i-- > 0;) {
    if (values[i] != 0) {
      z = i + 1;
      break;
    }
  }
  // Quadruples must end at line 576 when the values reach the top.
  if (z > 574 && c % 4 == 2) c += 2;

  Selection result;
  frame::GranuleInfo& info = result.info;
  info.big_values = static_cast<std::uint16_t>(c / 2);
  info.block_type = block_type;
  info.window_switching_flag = block_type != BlockType::normal;

  const std::size_t quad_span = z > c ? (z - c + 3) / 4 * 4 : 0;
  const cost::QuadChoice quads = cost::best_quad_table(values, c, c + quad_span);
  info.count1table_select = quads.table_b;

  std::size_t r1 = 0;
  std::size_t r2 = 0;
  if (info.window_switching_flag) {
    r1 = std::min(c, switched_split);
    r2 = c;
  } else if (c > 0) {
    const auto& bounds = bands::long_bounds(header.sample_rate);
    const std::size_t a = c / 3;
    const std::size_t b = 2 * c / 3;
    unsigned k0 = 1;
    for (unsigned k = 1; k <= 21; ++k) {
      if (bounds[k] <= a) k0 = k;
    }
    unsigned k1 = k0;
    for (unsigned k = k0 + 1; k <= 22; ++k) {
      if (bounds[k] <= b) k1 = k;
    }
    info.region0_count = static_cast<std::uint8_t>(std::min(k0 - 1, 15u));
    info.region1_count = static_cast<std::uint8_t>(std::min(k1 - k0, 7u));
    const Edges edges = long_edges(bounds, c, info.region0_count, info.region1_count);
    r1 = edges.r1;
    r2 = edges.r2;
  }

  const cost::PairChoice region0 = cost::best_pair_table(values, 0, r1);
  const cost::PairChoice region1 = cost::best_pair_table(values, r1, r2);
  const cost::PairChoice region2 = cost::best_pair_table(values, r2, c);
  info.table_select = {region0.table, region1.table, info.window_switching_flag ? std::uint8_t{0} : region2.table};
  result.bits = region0.bits + region1.bits + region2.bits + quads.bits;
  return result;
}

std::uint64_t encode(Values values, const frame::GranuleInfo& info, const header::FrameHeader& header,
                     bitio::BitWriter& writer) {
  const std::uint64_t before = writer.bit_position();
  const auto& tables = pair_tables();

  const std::size_t n = std::min<std::size_t>(2u * info.big_values, 576);
  Edges edges{};
  if (info.window_switching_flag && info.block_type != BlockType::normal) {
    edges = {std::min<std::size_t>(2u * info.big_values, switched_split), n};
  } else {
    edges = long_edges(bands::long_bounds(header.sample_rate), n, info.region0_count, info.region1_count);
  }

  for (std::size_t j = 0; j < n; j += 2) {
    const unsigned region = j < edges.r1 ? 0 : (j >= edges.r2 ? 2 : 1);
    const PairTable& table = tables[std::min<std::uint8_t>(info.table_select[region], 31)];
    if (table.empty()) continue;
    const std::int32_t x = values[j];
    const std::int32_t y = values[j + 1];
    const std::uint32_t ax = abs_value(x);
    const std::uint32_t ay = abs_value(y);
    const std::uint32_t top = table.xlen - 1u;
    const std::uint32_t index = table.xlen * std::min(ax, top) + std::min(ay, top);
    if (index >= static_cast<std::uint32_t>(table.xlen) * table.xlen) throw std::logic_error("pair index in book");
    writer.write(table.codes[index], table.lengths[index]);
    if (table.linbits > 0) {
      if (ax >= 15) writer.write(ax - 15, table.linbits);
      if (x != 0) writer.write(x < 0 ? 1 : 0, 1);
      if (ay >= 15) writer.write(ay - 15, table.linbits);
      if (y != 0) writer.write(y < 0 ? 1 : 0, 1);
    } else {
      if (x != 0) writer.write(x < 0 ? 1 : 0, 1);
      if (y != 0) writer.write(y < 0 ? 1 : 0, 1);
    }
  }

  std::size_t top = n;
  for (std::size_t i = 576; i-- > n;) {
    if (values[i] != 0) {
      top = i + 1;
      break;
    }
  }
  for (std::size_t q = n; q < top && q + 4 <= 576; q += 4) {
    unsigned index = 0;
    for (std::size_t i = 0; i < 4; ++i) index = (index << 1) | (abs_value(values[q + i]) & 1u);
    if (info.count1table_select) {
      writer.write(quad_b_code(index), 4);
    } else {
      writer.write(quad_a_codes[index], quad_a_lengths[index]);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      if (values[q + i] != 0) writer.write(values[q + i] < 0 ? 1 : 0, 1);
    }
  }
  return writer.bit_position() - before;
}

}  // namespace dravenil::mp3::codec::encode::huffman
