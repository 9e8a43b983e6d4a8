#include "dravenil-core/uuid.h"

#include "hex.h"

#include <cstring>

#include <fmt/core.h>
#include <uuid/uuid.h>

namespace dravenil::core {
namespace {

// Offsets of the hyphens in the 36-character form.
constexpr std::size_t hyphens[] = {8, 13, 18, 23};

bool is_hyphen_at(std::size_t i) {
  for (std::size_t h : hyphens)
    if (i == h) return true;
  return false;
}

std::expected<Uuid, std::string> parse_plain(std::string_view digits) {
  Uuid::Bytes bytes{};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (!hex::digit_value(digits[i]))
      return std::unexpected(
          fmt::format("invalid character: expected [0-9a-fA-F], found `{}` at {}", digits[i], i + 1));
  }
  hex::decode(digits, bytes);
  return Uuid(bytes);
}

std::expected<Uuid, std::string> parse_hyphenated(std::string_view text, std::size_t offset) {
  std::string digits;
  digits.reserve(32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (is_hyphen_at(i)) {
      if (c != '-')
        return std::unexpected(
            fmt::format("invalid group separator: expected `-`, found `{}` at {}", c, offset + i + 1));
      continue;
    }
    if (!hex::digit_value(c))
      return std::unexpected(
          fmt::format("invalid character: expected [0-9a-fA-F], found `{}` at {}", c, offset + i + 1));
    digits += c;
  }
  Uuid::Bytes bytes{};
  hex::decode(digits, bytes);
  return Uuid(bytes);
}

}  // namespace

Uuid Uuid::random() {
  uuid_t out;
  uuid_generate_random(out);
  Bytes bytes;
  std::memcpy(bytes.data(), out, bytes.size());
  return Uuid(bytes);
}

Uuid Uuid::name_based(const Uuid& name_space, std::span<const std::uint8_t> name) {
  uuid_t ns;
  std::memcpy(ns, name_space.bytes_.data(), sizeof ns);
  uuid_t out;
  uuid_generate_sha1(out, ns, reinterpret_cast<const char*>(name.data()), name.size());
  Bytes bytes;
  std::memcpy(bytes.data(), out, bytes.size());
  return Uuid(bytes);
}

std::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
  constexpr std::string_view urn = "urn:uuid:";
  switch (text.size()) {
    case 32:
      return parse_plain(text);
    case 36:
      return parse_hyphenated(text, 0);
    case 38:
      if (text.front() != '{' || text.back() != '}')
        return std::unexpected(
            std::string("invalid format: a 38-character UUID must be the hyphenated form in braces"));
      return parse_hyphenated(text.substr(1, 36), 1);
    case 45:
      if (!text.starts_with(urn))
        return std::unexpected(std::string("invalid format: a 45-character UUID must start with `urn:uuid:`"));
      return parse_hyphenated(text.substr(urn.size()), urn.size());
    default:
      return std::unexpected(
          fmt::format("invalid length: expected 32, 36, 38 or 45 characters, found {}", text.size()));
  }
}

void Uuid::to_chars(std::span<char, 36> out) const {
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[at++] = '-';
    out[at++] = hex::lower_digits[bytes_[i] >> 4];
    out[at++] = hex::lower_digits[bytes_[i] & 0xF];
  }
}

std::string Uuid::to_string() const {
  std::string text(36, '\0');
  to_chars(std::span<char, 36>(text.data(), 36));
  return text;
}

std::size_t Uuid::hash() const {
  // FNV-1a over the 16 bytes: stable, and spreads ids that share a prefix.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::uint8_t b : bytes_) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  return static_cast<std::size_t>(h);
}

}  // namespace dravenil::core

namespace dravenil::core {

void to_json(json::Value& out, const Uuid& uuid) { json::set_string(out, uuid.to_string()); }

json::Result<Uuid> from_json(const json::Node& node, std::type_identity<Uuid>) {
  auto text = node.string();
  if (!text) return std::unexpected(node.invalid_type("a formatted UUID string"));
  auto uuid = Uuid::parse(*text);
  if (!uuid) return std::unexpected(node.error("UUID parsing failed: " + uuid.error()));
  return *uuid;
}

}  // namespace dravenil::core
