#include "edits/audio.h"

#include <memory>
#include <span>
#include <vector>

#include "dravenil-audio/track_cache.h"
#include "session/core.h"
#include "session/open.h"

namespace dravenil::session::edits::audio {

core::Result<core::MixWindow> read_window(Core& core, Open& open, core::Frames start, core::Frames end) {
  const std::uint64_t length = end.saturating_sub(start).value;
  const std::uint64_t limit = open.tracks.session_len().value;
  if (open.tracks.empty()) return core::MixWindow::from_tracks(start, 0, {});

  // One buffer for all tracks, left uninitialised: each read fills its part
  // whole (zeros past the session's end), and the window is read on every
  // placement.
  const std::size_t n = static_cast<std::size_t>(length);
  const auto buffer = std::make_unique_for_overwrite<float[]>(n * open.tracks.size());
  std::vector<std::span<const float>> spans;
  spans.reserve(open.tracks.size());
  for (const auto& track : open.tracks) {
    if (!track.cache) return std::unexpected(core::EngineError::TrackNotReady{track.id()});
    const std::span<float> part(buffer.get() + spans.size() * n, n);
    if (auto read = track.cache->read_into(start.value, part, limit); !read) {
      const core::TrackId failed = track.id();
      core.take_offline(open, failed);
      (void)core.reflect_with(open, /*force=*/true, /*refresh=*/false);
      return std::unexpected(core::EngineError::CacheUnreadable{failed});
    }
    spans.push_back(part);
  }
  return core::MixWindow::from_tracks(start, length, spans);
}

}  // namespace dravenil::session::edits::audio
