#include "dravenil-audio/peaks.h"

#include <algorithm>
#include <cstdint>

#include "file_io.h"

namespace dravenil::audio {

using core::EngineError;

core::Result<Peaks> Peaks::open(const CacheDir& dir, const core::TrackId& track) {
  return open_path(dir.path(track, CacheFile::PeakPyramid), track, std::nullopt);
}

core::Result<Peaks> Peaks::open_processed(const CacheDir& dir, const core::TrackId& track,
                                          const core::ContentHash& hash, std::uint64_t expected_frames) {
  return open_path(dir.processed_pyramid_path(track, hash), track, expected_frames);
}

core::Result<Peaks> Peaks::open_path(const std::filesystem::path& path, const core::TrackId& track,
                                     std::optional<std::uint64_t> expected_frames) {
  auto file = detail::open_read(path);
  if (!file) return std::unexpected(EngineError::CacheUnreadable{track});
  auto header = checked_header(file->get(), expected_frames.has_value(), expected_frames.value_or(0));
  if (!header) return std::unexpected(EngineError::CacheUnreadable{track});
  return Peaks(track, *header, std::move(*file));
}

core::Result<std::vector<std::uint8_t>> Peaks::level_bytes(std::uint32_t level, std::uint64_t from,
                                                           std::uint64_t to) const {
  if (level < pyramid_first_level || level > pyramid_last_level) {
    return std::unexpected(EngineError::InvalidRange{});
  }
  const std::uint64_t n = PyramidHeader::pairs_at(header_.frames, level);
  const std::uint64_t end = std::min(n, to);
  const std::uint64_t start = std::min(from, end);
  // The pairs lie inside a file whose length was checked, so the byte count
  // fits; the check guards the arithmetic all the same.
  if (end - start > UINT64_MAX / 8) return std::unexpected(EngineError::InvalidRange{});
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>((end - start) * 8), 0);
  if (bytes.empty()) return bytes;
  const std::uint64_t offset = PyramidHeader::level_offset(header_.frames, level) + 8 * start;
  auto read = detail::read_exact_at(file_.get(), offset, bytes);
  if (!read || !*read) return std::unexpected(EngineError::CacheUnreadable{track_});
  return bytes;
}

}  // namespace dravenil::audio
