#include "dravenil-intelligence/manifest/manifest.h"

#include "dravenil-core/blake3.h"
#include "dravenil-core/json.h"
#include "dravenil-core/text.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace dravenil::intelligence::manifest {

using core::ModelInvalidCode;

namespace json = core::json;

json::Result<RawFile> from_json(const json::Node& node, std::type_identity<RawFile>) {
  if (!node.is_object()) return std::unexpected(node.invalid_type("an object"));
  json::ObjectReader r(node, "RawFile");
  auto path = r.get<std::string>("path");
  auto bytes = r.get<std::uint64_t>("bytes");
  auto blake3 = r.get<std::string>("blake3");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return RawFile{std::move(*path), *bytes, std::move(*blake3)};
}

json::Result<RawManifest> from_json(const json::Node& node, std::type_identity<RawManifest>) {
  if (!node.is_object()) return std::unexpected(node.invalid_type("an object"));
  json::ObjectReader r(node, "RawManifest");
  auto format = r.get<std::uint32_t>("format");
  auto files = r.get<std::vector<RawFile>>("files");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return RawManifest{*format, std::move(*files)};
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::array<std::uint8_t, 32>> digest_of(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  std::array<std::uint8_t, 32> out{};
  for (std::size_t i = 0; i < 32; ++i) {
    const int high = hex_value(hex[2 * i]);
    const int low = hex_value(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return out;
}

bool has_control_character(std::string_view path) {
  // U+0080..U+009F are the only characters encoded as 0xC2 0x80..0x9F.
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < path.size()) {
      const auto next = static_cast<unsigned char>(path[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool valid_path(std::string_view path) {
  if (path.starts_with('/')) return false;
  if (core::text::nfc(path) != path) return false;
  if (has_control_character(path)) return false;
  std::size_t at = 0;
  for (;;) {
    const std::size_t slash = path.find('/', at);
    const std::string_view component = path.substr(at, slash == std::string_view::npos ? path.npos : slash - at);
    if (component.empty() || component == "." || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    at = slash + 1;
  }
}

}  // namespace

std::expected<Manifest, ModelInvalidCode> Manifest::parse(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto raw = json::from_text<RawManifest>(text);
  if (!raw) return std::unexpected(ModelInvalidCode::manifest_malformed);
  if (raw->format != 1 || raw->files.empty()) return std::unexpected(ModelInvalidCode::manifest_malformed);
  Manifest manifest;
  std::set<std::string_view> seen;
  for (const RawFile& file : raw->files) {
    const auto digest = digest_of(file.blake3);
    if (!digest) return std::unexpected(ModelInvalidCode::manifest_malformed);
    if (!valid_path(file.path) || !seen.insert(file.path).second)
      return std::unexpected(ModelInvalidCode::invalid_path);
    manifest.files.push_back(PackFile{file.path, file.bytes, *digest});
  }
  std::stable_sort(manifest.files.begin(), manifest.files.end(),
                   [](const PackFile& a, const PackFile& b) { return a.path < b.path; });
  std::uint64_t total = 0;
  for (const PackFile& file : manifest.files) {
    if (__builtin_add_overflow(total, file.bytes, &total)) return std::unexpected(ModelInvalidCode::manifest_malformed);
  }
  return manifest;
}

core::ModelId Manifest::digest() const {
  core::Blake3Hasher hasher;
  const std::uint8_t zero = 0;
  for (const PackFile& file : files) {
    hasher.update(file.path);
    hasher.update(std::span(&zero, 1));
    std::array<std::uint8_t, 8> size{};
    for (std::size_t i = 0; i < 8; ++i) size[i] = static_cast<std::uint8_t>(file.bytes >> (56 - 8 * i));
    hasher.update(size);
    hasher.update(std::span(&zero, 1));
    hasher.update(file.digest);
    hasher.update(std::span(&zero, 1));
  }
  return core::ModelId(hasher.finalize());
}

std::uint64_t Manifest::total_bytes() const {
  std::uint64_t total = 0;
  for (const PackFile& file : files) total += file.bytes;
  return total;
}

}  // namespace dravenil::intelligence::manifest
