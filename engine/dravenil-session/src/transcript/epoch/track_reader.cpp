#include "transcript/epoch/track_reader.h"

#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"

namespace dravenil::session::transcript {

core::Result<std::vector<std::vector<float>>> TrackReader::read(std::uint64_t start, std::uint64_t length) {
  if (reads_) reads_->fetch_add(1, std::memory_order_relaxed);
  if (stop_ && stop_()) return std::unexpected(core::EngineError::Cancelled{});
  std::vector<std::vector<float>> out;
  out.reserve(tracks_.size());
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    const audio::TrackCache* cache = i < caches_.size() ? caches_[i].get() : nullptr;
    if (!cache) {
      if (missing_ == Missing::not_ready) return std::unexpected(core::EngineError::TrackNotReady{tracks_[i]});
      out.emplace_back(length, 0.0F);
      continue;
    }
    auto samples = DRAVENIL_TRY(cache->read(start, length, limit_.value));
    out.push_back(std::move(samples));
  }
  return out;
}

}  // namespace dravenil::session::transcript
