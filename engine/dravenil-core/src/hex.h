#pragma once

// Hexadecimal digits of byte strings (ids, hashes). Private to the core.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dravenil::core::hex {

inline constexpr char lower_digits[] = "0123456789abcdef";

// 0 to 15 for "0"-"9", "a"-"f", "A"-"F"; nothing for any other character.
constexpr std::optional<std::uint8_t> digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// Lower-case digits, two per byte, high nibble first.
inline std::string encode(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = lower_digits[bytes[i] >> 4];
    text[2 * i + 1] = lower_digits[bytes[i] & 0xF];
  }
  return text;
}

// Fills `out` from exactly 2 × out.size() digits of either case.
inline bool decode(std::string_view text, std::span<std::uint8_t> out) {
  if (text.size() != out.size() * 2) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto hi = digit_value(text[2 * i]);
    auto lo = digit_value(text[2 * i + 1]);
    if (!hi || !lo) return false;
    out[i] = static_cast<std::uint8_t>(*hi << 4 | *lo);
  }
  return true;
}

}  // namespace dravenil::core::hex
