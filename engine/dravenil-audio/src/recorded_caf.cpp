#include "dravenil-audio/recorded_caf.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dravenil::audio::recorded_caf {

namespace {

void put_be(std::uint8_t* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

constexpr std::uint64_t open_size = ~std::uint64_t{0};  // −1 as a signed 64-bit size

std::array<std::uint8_t, header_size> header_with_size(std::uint32_t rate, std::uint64_t size) {
  std::array<std::uint8_t, header_size> h{};
  std::uint8_t* p = h.data();
  std::memcpy(p + 0, "caff", 4);
  put_be(p + 4, 1, 2);  // file version
  put_be(p + 6, 0, 2);  // file flags
  std::memcpy(p + 8, "desc", 4);
  put_be(p + 12, 32, 8);
  put_be(p + 20, std::bit_cast<std::uint64_t>(static_cast<double>(rate)), 8);
  std::memcpy(p + 28, "lpcm", 4);
  put_be(p + 32, 3, 4);   // float, little-endian
  put_be(p + 36, 4, 4);   // bytes per packet
  put_be(p + 40, 1, 4);   // frames per packet
  put_be(p + 44, 1, 4);   // channels
  put_be(p + 48, 32, 4);  // bits per channel
  std::memcpy(p + 52, "data", 4);
  put_be(p + 56, size, 8);
  put_be(p + 64, 0, 4);  // edit count
  return h;
}

}  // namespace

std::array<std::uint8_t, header_size> header(std::uint32_t rate, bool sealed, std::uint64_t frames) {
  const bool fits = frames < (std::uint64_t{1} << 62) - 1;
  return header_with_size(rate, sealed && fits ? 4 + 4 * frames : open_size);
}

std::optional<CafExtent> inspect(std::span<const std::uint8_t, header_size> first, std::uint64_t length,
                                 std::uint32_t rate) {
  if (length < header_size) return std::nullopt;
  const auto open_form = header_with_size(rate, open_size);
  bool sealed = false;
  if (std::equal(first.begin(), first.end(), open_form.begin())) {
    sealed = false;
  } else if (length % 4 == 0 && std::ranges::equal(first, header_with_size(rate, length - 64))) {
    sealed = true;
  } else {
    return std::nullopt;
  }
  return CafExtent{(length - header_size) / 4, static_cast<std::uint8_t>(length % 4), sealed};
}

}  // namespace dravenil::audio::recorded_caf
