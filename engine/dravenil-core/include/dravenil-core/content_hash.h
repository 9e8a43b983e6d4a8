#pragma once

// The content hash of media and model files: a BLAKE3 digest of their bytes.

#include "dravenil-core/blake3.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "dravenil-core/json.h"
#include "dravenil-core/plain_formatter.h"

#include <fmt/core.h>

namespace dravenil::core {

// A refused content-hash text. Holds the offered text cut to its first 64
// characters.
struct ContentHashParseError {
  std::string text;

  // "not a content hash (64 hex characters): " and the text in double
  // quotes, with quote, backslash and control characters escaped.
  std::string message() const;
};

class ContentHash {
 public:
  using Bytes = std::array<std::uint8_t, 32>;

  constexpr ContentHash() = default;
  constexpr explicit ContentHash(const Bytes& bytes) : bytes_(bytes) {}

  // The BLAKE3 digest of `bytes`.
  static ContentHash of_bytes(std::span<const std::uint8_t> bytes);

  // Exactly 64 bytes of text, each pair of hexadecimal digits (either case)
  // one byte, high nibble first.
  static std::expected<ContentHash, ContentHashParseError> from_hex(std::string_view text);

  // 64 lower-case hexadecimal digits in digest order.
  std::string to_string() const;

  constexpr const Bytes& bytes() const { return bytes_; }

  friend constexpr auto operator<=>(const ContentHash&, const ContentHash&) = default;

 private:
  Bytes bytes_{};
};

// Hashes a stream of bytes incrementally: update() in order, then finish().
class ContentHasher {
 public:
  ContentHasher& update(std::span<const std::uint8_t> bytes);
  ContentHash finish() const;

 private:
  Blake3Hasher hasher_;
};

// JSON: the 64-digit string; a refused text reads as the parse error's message.
void to_json(json::Value& out, const ContentHash& hash);
json::Result<ContentHash> from_json(const json::Node& node, std::type_identity<ContentHash>);

}  // namespace dravenil::core

template <>
struct std::hash<dravenil::core::ContentHash> {
  std::size_t operator()(const dravenil::core::ContentHash& h) const noexcept {
    std::size_t v = 0;
    for (std::size_t i = 0; i < sizeof v; ++i) v = v << 8 | h.bytes()[i];
    return v;
  }
};

template <>
struct fmt::formatter<dravenil::core::ContentHash> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(const dravenil::core::ContentHash& h, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", h.to_string());
  }
};
