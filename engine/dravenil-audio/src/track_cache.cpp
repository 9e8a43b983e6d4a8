#include "dravenil-audio/track_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dravenil-core/try.h"
#include "file_io.h"

namespace dravenil::audio {

using core::EngineError;

namespace {
// Samples per positioned read through a buffer: 16 KiB.
constexpr std::size_t piece = 4096;
// Samples per positioned read straight into the caller's buffer: 4 MiB, so
// that a long read still gives up the file between system calls.
constexpr std::size_t direct_piece = std::size_t{1} << 20;
}  // namespace

core::Result<TrackCache> TrackCache::open(const CacheDir& dir, const core::TrackId& track, std::uint64_t frames) {
  return open_at(dir.path(track, CacheFile::SampleFile), track, frames);
}

core::Result<TrackCache> TrackCache::open_processed(const CacheDir& dir, const core::TrackId& track,
                                                    const core::ContentHash& hash, std::uint64_t frames) {
  return open_at(dir.processed_path(track, hash), track, frames);
}

core::Result<TrackCache> TrackCache::open_at(const std::filesystem::path& path, const core::TrackId& track,
                                             std::uint64_t frames) {
  auto file = detail::open_read(path);
  if (!file) return std::unexpected(EngineError::CacheUnreadable{track});
  auto size = detail::file_size(file->get());
  if (!size || frames >= (std::uint64_t{1} << 62) || *size != 4 * frames) {
    return std::unexpected(EngineError::CacheUnreadable{track});
  }
  return TrackCache(track, frames, std::move(*file));
}

core::Result<std::vector<float>> TrackCache::read(std::uint64_t start, std::uint64_t count, std::uint64_t end) const {
  std::vector<float> out(static_cast<std::size_t>(count), 0.0f);
  DRAVENIL_TRY(read_into(start, out, end));
  return out;
}

core::Result<void> TrackCache::read_into(std::uint64_t start, std::span<float> out, std::uint64_t end) const {
  const std::uint64_t stop = std::min(frames_, end);
  const std::uint64_t available = start < stop ? stop - start : 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), available));
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0.0f);

  if constexpr (std::endian::native == std::endian::little) {
    // The file holds the samples as they lie in memory: read them in place.
    for (std::size_t done = 0; done < n;) {
      const std::size_t take = std::min(direct_piece, n - done);
      const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(out.data() + done), 4 * take);
      auto got = detail::read_exact_at(file_.get(), 4 * (start + done), bytes);
      if (!got || !*got) return std::unexpected(EngineError::CacheUnreadable{track_});
      done += take;
    }
  } else {
    std::uint8_t buffer[4 * piece];
    for (std::size_t done = 0; done < n;) {
      const std::size_t take = std::min(piece, n - done);
      auto got = detail::read_exact_at(file_.get(), 4 * (start + done), std::span<std::uint8_t>(buffer, 4 * take));
      if (!got || !*got) return std::unexpected(EngineError::CacheUnreadable{track_});
      for (std::size_t i = 0; i < take; ++i) {
        const std::uint32_t bits =
            static_cast<std::uint32_t>(buffer[4 * i]) | static_cast<std::uint32_t>(buffer[4 * i + 1]) << 8 |
            static_cast<std::uint32_t>(buffer[4 * i + 2]) << 16 | static_cast<std::uint32_t>(buffer[4 * i + 3]) << 24;
        out[done + i] = std::bit_cast<float>(bits);
      }
      done += take;
    }
  }
  return {};
}

}  // namespace dravenil::audio
