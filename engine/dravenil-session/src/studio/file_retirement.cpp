#include "dravenil-session/studio/file_retirement.h"

#include <filesystem>
#include <system_error>

namespace dravenil::session::studio {

std::expected<bool, StudioError> FileRetirement::retire_record(const core::StudioRecord& record) {
  std::error_code ignored;
  std::filesystem::remove(cache_.processed_pyramid_path(record.track_id, record.key), ignored);

  const auto samples = cache_.processed_path(record.track_id, record.key);
  auto sidecar = samples;
  sidecar.replace_extension("json");
  for (const auto& file : {samples, sidecar}) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error && error != std::errc::no_such_file_or_directory)
      return std::unexpected(StudioError::io(file, error));
  }
  return true;
}

}  // namespace dravenil::session::studio
