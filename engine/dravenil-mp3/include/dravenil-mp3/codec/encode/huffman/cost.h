#pragma once

// Pricing of Huffman regions. A pair region is priced from the histogram of
// its distinct clamped pairs, so each candidate table costs at most 256
// length lookups however long the region is.

#include <cstddef>
#include <cstdint>
#include <span>

namespace dravenil::mp3::codec::encode::huffman::cost {

struct PairChoice {
  std::uint8_t table = 0;
  std::uint64_t bits = 0;
};

struct QuadChoice {
  bool table_b = false;  // true when table B is strictly cheaper
  std::uint64_t bits = 0;
};

// The cheapest pair table for values[start, end); ties keep the lower table.
// An end beyond 576 is a fault of the caller (std::logic_error).
PairChoice best_pair_table(std::span<const std::int32_t, 576> values, std::size_t start, std::size_t end);

// The cheaper count1 table for the quadruples at start, start + 4, … that end
// no later than end; a tie keeps table A.
QuadChoice best_quad_table(std::span<const std::int32_t, 576> values, std::size_t start, std::size_t end);

}  // namespace dravenil::mp3::codec::encode::huffman::cost
