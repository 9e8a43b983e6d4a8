#include "cache_commit.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "durable_file.h"
#include "file_io.h"

namespace dravenil::audio::detail {

using core::EngineError;
namespace fs = std::filesystem;

namespace {

core::Result<void> rename_into_place(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return std::unexpected(dir::io_failure(to, last_error()));
  }
  return {};
}

}  // namespace

core::Result<void> sync_folder(const fs::path& folder) {
  if (auto e = sync_dir(folder)) return std::unexpected(dir::io_failure(folder, e));
  return {};
}

core::Result<void> write_pyramid(const fs::path& temp, PyramidBuilder& builder, std::uint64_t projected) {
  auto file = DurableFile::create(temp);
  if (!file) return std::unexpected(dir::io_failure(temp, file.error()));
  auto written = builder.write_to(*file);
  if (!written) return std::unexpected(write_failure(temp, written.error(), projected));
  if (auto e = file->finish()) return std::unexpected(write_failure(temp, e, projected));
  return {};
}

core::Result<void> commit_data(const CacheDir& dir, const core::Uuid& key, const core::TrackId& track) {
  for (CacheFile kind : {CacheFile::SampleFile, CacheFile::PeakPyramid}) {
    if (auto r = rename_into_place(dir.staged_path(key, kind), dir.path(track, kind)); !r) return r;
  }
  return sync_folder(dir.folder());
}

core::Result<void> commit_sidecar(const CacheDir& dir, const BuildControl& control, const Sidecar& sidecar) {
  if (control.is_cancelled()) return std::unexpected(EngineError::Cancelled{});
  const std::string bytes = sidecar::to_bytes(sidecar);
  const fs::path temp = dir.temp_path(sidecar.track_id, CacheFile::SidecarFile);
  auto file = DurableFile::create(temp);
  if (!file) return std::unexpected(dir::io_failure(temp, file.error()));
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (auto w = file->write(std::span<const std::uint8_t>(data, bytes.size())); !w) {
    return std::unexpected(write_failure(temp, w.error(), bytes.size()));
  }
  if (auto e = file->finish()) return std::unexpected(write_failure(temp, e, bytes.size()));
  if (auto r = rename_into_place(temp, dir.path(sidecar.track_id, CacheFile::SidecarFile)); !r) {
    return r;
  }
  return sync_folder(dir.folder());
}

}  // namespace dravenil::audio::detail
