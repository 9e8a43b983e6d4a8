#include "gapless_trim.h"

#include <array>
#include <cctype>
#include <limits>

namespace dravenil::audio {

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A hexadecimal number with an optional leading "+", at least one digit, that
// fits in 64 bits.
std::optional<std::uint64_t> parse_hex(std::string_view field) {
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : field) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace

Trim trim_from_itunsmpb(std::string_view value, std::optional<std::uint64_t> declared_frames) {
  std::array<std::uint64_t, 4> fields{};
  std::size_t count = 0;
  std::size_t at = 0;
  while (count < fields.size()) {
    while (at < value.size() && is_space(value[at])) ++at;
    if (at == value.size()) return {};
    std::size_t end = at;
    while (end < value.size() && !is_space(value[end])) ++end;
    const auto number = parse_hex(value.substr(at, end - at));
    if (!number) return {};
    fields[count++] = *number;
    at = end;
  }
  const std::uint64_t delay = fields[1];
  const std::uint64_t padding = fields[2];
  const std::uint64_t length = fields[3];
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  if (delay > max - padding) return {};
  if (delay + padding > max - length) return {};
  if (length == 0 || !declared_frames || *declared_frames != delay + padding + length) return {};
  return Trim{length, delay};
}

}  // namespace dravenil::audio
