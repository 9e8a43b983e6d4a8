#include "transcript/epoch/window_reader.h"

#include "dravenil-audio/track_cache.h"
#include "dravenil-core/mix_window.h"
#include "dravenil-core/try.h"
#include "transcript/epoch/epoch_view.h"

namespace dravenil::session::transcript::epoch {

core::Result<std::vector<std::vector<float>>> read_tracks(
    std::span<const core::TrackId> tracks, std::span<const std::shared_ptr<const audio::TrackCache>> caches,
    core::Frames start, std::uint64_t length, core::Frames limit) {
  std::vector<std::vector<float>> out;
  out.reserve(tracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const audio::TrackCache* cache = i < caches.size() ? caches[i].get() : nullptr;
    if (!cache) return std::unexpected(core::EngineError::TrackNotReady{tracks[i]});
    std::vector<float> samples(static_cast<std::size_t>(length));
    DRAVENIL_TRY(cache->read_into(start.value, samples, limit.value));
    out.push_back(std::move(samples));
  }
  return out;
}

core::Result<core::MixWindow> WindowReader::read(const core::CutRequest&, core::CutHint, core::PlacementWindow window) {
  const std::uint64_t length = window.to.saturating_sub(window.from).value;
  const auto samples = DRAVENIL_TRY(read_tracks(view_.tracks, view_.caches, window.from, length, view_.session_len));
  std::vector<std::span<const float>> spans(samples.begin(), samples.end());
  return core::MixWindow::from_tracks(window.from, length, spans);
}

}  // namespace dravenil::session::transcript::epoch
