#include "dravenil-mp3/codec/bitio.h"

#include <utility>

namespace dravenil::mp3::codec::bitio {

BitWriter BitWriter::with_capacity(std::size_t bytes) {
  BitWriter writer;
  writer.bytes_.reserve(bytes);
  return writer;
}

void BitWriter::write(std::uint32_t value, std::uint32_t count) {
  while (count > 0) {
    const std::uint32_t room = 8u - pending_;
    const std::uint32_t take = count < room ? count : room;
    const std::uint32_t chunk = (value >> (count - take)) & ((1u << take) - 1u);
    acc_ = static_cast<std::uint8_t>((static_cast<std::uint32_t>(acc_) << take) | chunk);
    pending_ = static_cast<std::uint8_t>(pending_ + take);
    count -= take;
    if (pending_ == 8) {
      bytes_.push_back(acc_);
      acc_ = 0;
      pending_ = 0;
    }
  }
}

std::vector<std::uint8_t> BitWriter::finish() && {
  if (pending_ > 0) bytes_.push_back(static_cast<std::uint8_t>(acc_ << (8u - pending_)));
  pending_ = 0;
  acc_ = 0;
  return std::move(bytes_);
}

}  // namespace dravenil::mp3::codec::bitio
