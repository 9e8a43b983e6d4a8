#include "dravenil-studio/loudness_sidecar.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <variant>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "dravenil-core/json.h"
#include "dravenil-core/uuid.h"
#include "dravenil-studio/processed_cache.h"

namespace dravenil::studio::loudness {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view extension = ".loudness";

std::string file_name(const audio::Sidecar& sidecar, const core::ContentHash& key) {
  return sidecar.track_id.to_string() + "." + key.to_string() + std::string(extension);
}

Json stamp_json(const Stamp& stamp) {
  Json out = Json::object();
  out["inode"] = stamp.inode;
  out["length"] = stamp.length;
  out["modified_ns"] = stamp.modified_ns;
  return out;
}

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool exactly_keys(const Json& object, std::initializer_list<std::string_view> keys) {
  if (!object.is_object() || object.size() != keys.size()) return false;
  for (std::string_view key : keys)
    if (!object.contains(key)) return false;
  return true;
}

std::optional<Stamp> stamp_from(const Json& json) {
  if (!exactly_keys(json, {"inode", "length", "modified_ns"})) return std::nullopt;
  for (const auto& [name, value] : json.items())
    if (!value.is_number_unsigned()) return std::nullopt;
  return Stamp{json["inode"].get<std::uint64_t>(), json["length"].get<std::uint64_t>(),
               json["modified_ns"].get<std::uint64_t>()};
}

// "<uuid>.<64 hex digits>": a hyphenated UUID of either case, then a content hash.
bool sidecar_stem(std::string_view stem) {
  if (stem.size() != 36 + 1 + 64 || stem[36] != '.') return false;
  if (!core::Uuid::parse(stem.substr(0, 36))) return false;
  return core::ContentHash::from_hex(stem.substr(37)).has_value();
}

}  // namespace

std::optional<Stamp> Stamp::of(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return std::nullopt;
  if (facts.st_mtim.tv_sec < 0) return std::nullopt;
  return Stamp{static_cast<std::uint64_t>(facts.st_ino), static_cast<std::uint64_t>(facts.st_size),
               static_cast<std::uint64_t>(facts.st_mtim.tv_sec) * 1'000'000'000u +
                   static_cast<std::uint64_t>(facts.st_mtim.tv_nsec)};
}

std::filesystem::path path(const std::filesystem::path& cache_folder, const audio::Sidecar& sidecar,
                           const core::ContentHash& key) {
  return cache_folder / file_name(sidecar, key);
}

std::expected<void, StudioError> write(const std::filesystem::path& cache_folder, const audio::Sidecar& sidecar,
                                       const Audio& audio, std::optional<double> integrated) {
  const std::optional<Stamp> stamp = Stamp::of(audio.path);
  if (!stamp) return std::unexpected(StudioError::input("metered audio unreadable"));

  std::string text;
  try {
    Json stored = Json::object();
    stored["format_version"] = 1;
    stored["source"] = audio.key.to_string();
    stored["track"] = Json::parse(audio::sidecar::to_bytes(sidecar));
    stored["audio"] = stamp_json(*stamp);
    stored["integrated_lufs_bits"] = integrated ? Json(std::bit_cast<std::uint64_t>(*integrated)) : Json(nullptr);
    text = stored.dump();
  } catch (const std::exception& error) {
    return std::unexpected(StudioError::input(error.what()));
  }

  const std::filesystem::path tmp = cache::temporary_folder(cache_folder);
  std::error_code error;
  std::filesystem::create_directories(tmp, error);
  if (error) return std::unexpected(cache::io(tmp, error));
  const std::filesystem::path staged = tmp / file_name(sidecar, audio.key);
  {
    std::ofstream out(staged, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return std::unexpected(cache::io(staged, std::make_error_code(std::errc::io_error)));
  }
  const std::filesystem::path final_path = path(cache_folder, sidecar, audio.key);
  std::filesystem::rename(staged, final_path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
    return std::unexpected(cache::io(final_path, error));
  }
  return {};
}

std::optional<std::optional<double>> read(const std::filesystem::path& cache_folder, const audio::Sidecar& sidecar,
                                          const Audio& audio) {
  const std::optional<std::string> text = read_whole(path(cache_folder, sidecar, audio.key));
  if (!text) return std::nullopt;
  return parse(*text, sidecar, audio.key, Stamp::of(audio.path));
}

std::optional<std::optional<double>> parse(std::string_view text, const audio::Sidecar& sidecar,
                                           const core::ContentHash& key, const std::optional<Stamp>& current) {
  // The engine's strict parser stays linear however many members a damaged
  // file holds, and refuses a repeated key (where nlohmann's own parser keeps
  // the last), so such a file is measured again.
  const core::json::Result<core::json::Document> document = core::json::parse(text);
  if (!document) return std::nullopt;
  try {
    const Json& stored = document->value();
    if (!exactly_keys(stored, {"format_version", "source", "track", "audio", "integrated_lufs_bits"}))
      return std::nullopt;
    if (!stored["format_version"].is_number_unsigned() || stored["format_version"].get<std::uint64_t>() != 1)
      return std::nullopt;
    if (!stored["source"].is_string() || stored["source"].get<std::string>() != key.to_string()) return std::nullopt;
    const std::optional<Stamp> recorded = stamp_from(stored["audio"]);
    if (!recorded || current != recorded) return std::nullopt;
    const audio::SidecarParse track = audio::sidecar::parse(stored["track"].dump());
    const auto* parsed = std::get_if<audio::SidecarParse::Parsed>(&track.value);
    if (parsed == nullptr || parsed->sidecar != sidecar) return std::nullopt;

    const Json& bits = stored["integrated_lufs_bits"];
    if (bits.is_null()) return std::optional<double>();
    if (!bits.is_number_unsigned()) return std::nullopt;
    const double figure = std::bit_cast<double>(bits.get<std::uint64_t>());
    if (!std::isfinite(figure)) return std::nullopt;
    return std::optional<double>(figure);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::expected<void, StudioError> sweep(const std::filesystem::path& cache_folder,
                                       const std::set<std::filesystem::path>& keep) {
  std::error_code error;
  std::filesystem::directory_iterator entries(cache_folder, error);
  if (error) return std::unexpected(cache::io(cache_folder, error));
  std::optional<StudioError> failed;
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return std::unexpected(cache::io(cache_folder, error));
    const std::filesystem::path& entry = entries->path();
    if (entry.extension() != extension || !sidecar_stem(entry.stem().native())) continue;
    if (keep.contains(entry)) continue;
    std::error_code removal;
    std::filesystem::remove(entry, removal);
    if (removal) failed = cache::io(entry, removal);
  }
  if (error) return std::unexpected(cache::io(cache_folder, error));
  if (failed) return std::unexpected(std::move(*failed));
  return {};
}

}  // namespace dravenil::studio::loudness
