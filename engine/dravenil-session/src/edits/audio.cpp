#include "edits/audio.h"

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

  std::vector<std::vector<float>> buffers;
  buffers.reserve(open.tracks.size());
  for (const auto& track : open.tracks) {
    if (!track.cache) return std::unexpected(core::EngineError::TrackNotReady{track.id()});
    auto samples = track.cache->read(start.value, length, limit);
    if (!samples) {
      const core::TrackId failed = track.id();
      core.take_offline(open, failed);
      (void)core.reflect_with(open, /*force=*/true, /*refresh=*/false);
      return std::unexpected(core::EngineError::CacheUnreadable{failed});
    }
    buffers.push_back(std::move(*samples));
  }
  const std::vector<std::span<const float>> spans(buffers.begin(), buffers.end());
  return core::MixWindow::from_tracks(start, length, spans);
}

}  // namespace dravenil::session::edits::audio
