#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "dravenil-core/json.h"

namespace dravenil::core {

// A 16-byte UUID value. Identifiers wrap it (ids.h); this type only knows the
// bytes, their text forms and how new values are minted.
class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  constexpr Uuid() = default;
  constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  // A new random (version 4) UUID.
  static Uuid random();

  // The name-based (version 5, SHA-1) UUID of `name` under `name_space`.
  static Uuid name_based(const Uuid& name_space, std::span<const std::uint8_t> name);

  // Reads any of the accepted text forms, hexadecimal digits in either case:
  // hyphenated (36 characters), 32 plain digits, the hyphenated form in
  // braces (38) and "urn:uuid:" followed by the hyphenated form (45).
  // The error is the parser's reason.
  static std::expected<Uuid, std::string> parse(std::string_view text);

  // The one written form: 36 characters, lower case, groups of 8-4-4-4-12.
  std::string to_string() const;
  // Writes the same 36 characters into `out`.
  void to_chars(std::span<char, 36> out) const;

  constexpr const Bytes& bytes() const { return bytes_; }

  // Byte order, first byte first: the same order as the text forms.
  friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

  std::size_t hash() const;

 private:
  Bytes bytes_{};
};

// JSON: the 36-character string; read from any accepted text form, a
// refusal reading "UUID parsing failed: " and the parser's reason.
void to_json(json::Value& out, const Uuid& uuid);
json::Result<Uuid> from_json(const json::Node& node, std::type_identity<Uuid>);

}  // namespace dravenil::core
