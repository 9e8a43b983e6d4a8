#pragma once

// An MSB-first bit writer: values are appended high bit first, and the last
// partial byte is completed with zero bits by finish().

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dravenil::mp3::codec::bitio {

class BitWriter {
 public:
  static BitWriter with_capacity(std::size_t bytes);

  // Appends the low `count` (0..32) bits of value, most significant first.
  void write(std::uint32_t value, std::uint32_t count);
  // Bits written so far, the pending ones included.
  std::uint64_t bit_position() const { return bytes_.size() * 8u + pending_; }
  std::vector<std::uint8_t> finish() &&;

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint8_t pending_ = 0;  // 0..7 bits waiting in acc_
  std::uint8_t acc_ = 0;      // pending bits in its low end
};

}  // namespace dravenil::mp3::codec::bitio
