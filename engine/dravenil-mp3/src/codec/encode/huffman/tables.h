#pragma once

// The Huffman code books of ISO/IEC 11172-3 Layer III (Annex B, Table B.7):
// 32 pair tables and the two count1 (quadruple) tables.

#include <array>
#include <cstdint>

namespace dravenil::mp3::codec::encode::huffman {

// A pair table codes (x, y) at index x·xlen + y. Tables 0, 4 and 14 are
// empty (xlen 0). With linbits, magnitudes of 15 and more are coded as 15
// followed by magnitude − 15 in linbits bits.
struct PairTable {
  std::uint8_t xlen = 0;
  std::uint8_t linbits = 0;
  const std::uint16_t* codes = nullptr;
  const std::uint8_t* lengths = nullptr;

  bool empty() const { return xlen == 0; }
  // The largest magnitude the table can code.
  std::uint32_t max_magnitude() const {
    if (xlen == 0) return 0;
    return linbits == 0 ? xlen - 1u : xlen - 2u + (1u << linbits);
  }
};

const std::array<PairTable, 32>& pair_tables();

// Count1 tables, indexed by v·8 + w·4 + x·2 + y. Table B codes every index
// in 4 bits as 15 − index.
extern const std::array<std::uint8_t, 16> quad_a_codes;
extern const std::array<std::uint8_t, 16> quad_a_lengths;
inline std::uint32_t quad_b_code(unsigned index) { return 15u - index; }

}  // namespace dravenil::mp3::codec::encode::huffman
