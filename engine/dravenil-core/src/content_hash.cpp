#include "dravenil-core/content_hash.h"

#include "hex.h"

#include <algorithm>

#include <fmt/core.h>

namespace dravenil::core {
namespace {

// The length in bytes of the UTF-8 sequence that starts with `lead`; a byte
// that cannot start one counts as a character of its own.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// The first `count` characters of `text`.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n)
    at += std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
  return std::string(text.substr(0, at));
}

// The text in double quotes, with quote and backslash escaped by a
// backslash, a line feed as \n, a tab as \t and every other control
// character (C0, DEL and C1) as \u{hex}.
std::string in_quotes(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      out += fmt::format("\\u{{{:x}}}", u);
    } else if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, written in UTF-8 as C2 80 to C2 9F.
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[++i]));
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string ContentHashParseError::message() const {
  return "not a content hash (64 hex characters): " + in_quotes(text);
}

ContentHash ContentHash::of_bytes(std::span<const std::uint8_t> bytes) { return ContentHash(blake3_hash(bytes)); }

std::expected<ContentHash, ContentHashParseError> ContentHash::from_hex(std::string_view text) {
  Bytes bytes{};
  if (!hex::decode(text, bytes)) return std::unexpected(ContentHashParseError{first_characters(text, 64)});
  return ContentHash(bytes);
}

std::string ContentHash::to_string() const { return hex::encode(bytes_); }

ContentHasher& ContentHasher::update(std::span<const std::uint8_t> bytes) {
  hasher_.update(bytes);
  return *this;
}

ContentHash ContentHasher::finish() const { return ContentHash(hasher_.finalize()); }

}  // namespace dravenil::core

namespace dravenil::core {

void to_json(json::Value& out, const ContentHash& hash) { json::set_string(out, hash.to_string()); }

json::Result<ContentHash> from_json(const json::Node& node, std::type_identity<ContentHash>) {
  auto text = node.string();
  if (!text) return std::unexpected(node.invalid_type("a string"));
  auto hash = ContentHash::from_hex(*text);
  if (!hash) return std::unexpected(node.error(hash.error().message()));
  return *hash;
}

}  // namespace dravenil::core
