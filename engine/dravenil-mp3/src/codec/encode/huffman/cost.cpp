#include "dravenil-mp3/codec/encode/huffman/cost.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "codec/encode/huffman/tables.h"

namespace dravenil::mp3::codec::encode::huffman::cost {

namespace {

constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) { return a > saturated - b ? saturated : a + b; }

std::uint32_t magnitude(std::int32_t value) {
  return value < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(value)) : static_cast<std::uint32_t>(value);
}

}  // namespace

PairChoice best_pair_table(std::span<const std::int32_t, 576> values, std::size_t start, std::size_t end) {
  if (start >= end) return {};
  if (end > 576) throw std::logic_error("huffman region beyond the granule");

  std::uint32_t largest = 0;
  for (std::size_t i = start; i < end; ++i) largest = std::max(largest, magnitude(values[i]));
  if (largest == 0) return {};

  // Histogram of clamped pairs, and S_k: how many values have a clamped
  // magnitude of at least k (S_1 counts sign bits, S_15 escapes).
  std::array<std::uint32_t, 256> pairs{};
  std::array<std::uint64_t, 17> at_least{};
  for (std::size_t i = start; i + 1 < end; i += 2) {
    const std::uint32_t x = std::min(magnitude(values[i]), 15u);
    const std::uint32_t y = std::min(magnitude(values[i + 1]), 15u);
    ++pairs[x * 16 + y];
  }
  std::array<std::uint64_t, 16> by_magnitude{};
  for (std::uint32_t x = 0; x < 16; ++x) {
    for (std::uint32_t y = 0; y < 16; ++y) {
      by_magnitude[x] += pairs[x * 16 + y];
      by_magnitude[y] += pairs[x * 16 + y];
    }
  }
  for (int k = 15; k >= 0; --k) at_least[k] = at_least[k + 1] + by_magnitude[k];

  // Only the pairs that occur are priced.
  struct Occurring {
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t count;
  };
  std::array<Occurring, 256> occurring;
  std::size_t distinct = 0;
  for (std::uint32_t i = 0; i < 256; ++i) {
    if (pairs[i] != 0) occurring[distinct++] = {i / 16, i % 16, pairs[i]};
  }

  PairChoice best{0, saturated};
  const auto& tables = pair_tables();
  const auto price = [&](std::uint8_t t) {
    const PairTable& table = tables[t];
    const std::uint32_t top = table.xlen - 1u;
    std::uint64_t bits = 0;
    for (std::size_t p = 0; p < distinct; ++p) {
      const Occurring& o = occurring[p];
      const std::uint32_t index = std::min(o.x, top) * table.xlen + std::min(o.y, top);
      bits = add_saturating(bits, static_cast<std::uint64_t>(o.count) * table.lengths[index]);
    }
    if (table.linbits > 0) bits = add_saturating(bits, table.linbits * at_least[top]);
    bits = add_saturating(bits, at_least[1]);
    if (bits < best.bits) best = {t, bits};
  };
  for (std::uint8_t t = 0; t < 16; ++t) {
    if (!tables[t].empty() && tables[t].max_magnitude() >= largest) price(t);
  }
  // Tables 16..23 share one code set, as do 24..31, and differ only in
  // linbits: within a set the first that can represent the largest magnitude
  // is never dearer than the others and wins their ties by its lower number.
  for (const std::uint8_t first : {std::uint8_t{16}, std::uint8_t{24}}) {
    for (std::uint8_t t = first; t < first + 8; ++t) {
      if (tables[t].max_magnitude() >= largest) {
        price(t);
        break;
      }
    }
  }
  return best;
}

QuadChoice best_quad_table(std::span<const std::int32_t, 576> values, std::size_t start, std::size_t end) {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  for (std::size_t q = start; q + 4 <= end; q += 4) {
    unsigned index = 0;
    unsigned nonzero = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const bool set = values[q + i] != 0;
      index = (index << 1) | (magnitude(values[q + i]) & 1u);
      nonzero += set ? 1 : 0;
    }
    a += quad_a_lengths[index] + nonzero;
    b += 4 + nonzero;
  }
  if (b < a) return {true, b};
  return {false, a};
}

}  // namespace dravenil::mp3::codec::encode::huffman::cost
