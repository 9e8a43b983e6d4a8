#include "dravenil-studio/processed_cache.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <variant>

#include "dravenil-audio/cache_dir.h"

namespace dravenil::studio::cache {

namespace {

// Frame counts from here up cannot be held as a byte count of 4-byte samples.
constexpr std::uint64_t frame_limit = std::uint64_t{1} << 62;

std::expected<std::string, std::error_code> read_whole(const std::filesystem::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::error_code(errno ? errno : ENOENT, std::generic_category()));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::unexpected(std::make_error_code(std::errc::io_error));
  return text.str();
}

}  // namespace

std::filesystem::path temporary_folder(const std::filesystem::path& cache_folder) { return cache_folder / "tmp"; }

std::expected<void, StudioError> validate_paths(const std::filesystem::path& samples, const audio::Sidecar& sidecar) {
  auto companion = samples;
  companion.replace_extension("json");
  auto bytes = read_whole(companion);
  if (!bytes) return std::unexpected(io(companion, bytes.error()));

  const audio::SidecarParse parsed = audio::sidecar::parse(*bytes);
  if (const auto* damaged = std::get_if<audio::SidecarParse::Malformed>(&parsed.value))
    return std::unexpected(StudioError::input(damaged->description));
  const auto* read = std::get_if<audio::SidecarParse::Parsed>(&parsed.value);
  if (read == nullptr || read->sidecar != sidecar || read->sidecar.format_version != 1)
    return std::unexpected(StudioError::input("processed-cache sidecar differs from track"));

  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(samples, error);
  if (error) return std::unexpected(io(samples, error));
  if (sidecar.frames >= frame_limit || size != sidecar.frames * 4)
    return std::unexpected(StudioError::input("processed-cache frame count differs from sidecar"));
  return {};
}

std::expected<void, StudioError> validate(const std::filesystem::path& cache_folder, const core::ContentHash& key,
                                          const audio::Sidecar& sidecar) {
  return validate_paths(audio::CacheDir(cache_folder).processed_path(sidecar.track_id, key), sidecar);
}

std::expected<void, StudioError> clear_temporary(const std::filesystem::path& cache_folder) {
  const std::filesystem::path tmp = temporary_folder(cache_folder);
  std::error_code error;
  std::filesystem::directory_iterator entries(tmp, error);
  if (error == std::errc::no_such_file_or_directory) return {};
  if (error) return std::unexpected(io(tmp, error));

  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return std::unexpected(io(tmp, error));
    const std::filesystem::path path = entries->path();
    const std::filesystem::file_status status = entries->symlink_status(error);
    if (error) return std::unexpected(io(path, error));
    if (std::filesystem::is_directory(status)) {
      std::filesystem::remove_all(path, error);
    } else {
      std::filesystem::remove(path, error);
    }
    if (error) return std::unexpected(io(path, error));
  }
  if (error) return std::unexpected(io(tmp, error));
  return {};
}

}  // namespace dravenil::studio::cache
