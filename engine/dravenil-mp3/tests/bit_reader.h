#pragma once

// Reads back what BitWriter wrote, most significant bit first.

#include <cstdint>
#include <span>

namespace dravenil::mp3::testing {

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes, std::uint64_t bit = 0) : bytes_(bytes), bit_(bit) {}

  std::uint32_t read(unsigned count) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i, ++bit_) {
      const std::uint8_t byte = bytes_[bit_ / 8];
      value = (value << 1) | ((byte >> (7 - bit_ % 8)) & 1u);
    }
    return value;
  }
  std::uint64_t position() const { return bit_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t bit_;
};

}  // namespace dravenil::mp3::testing
