#include "cached_source.h"

#include <algorithm>
#include <cmath>

#include "dravenil-audio/track_cache.h"

namespace dravenil::studio {

std::expected<std::vector<float>, StudioError> CachedSource::read(std::uint64_t start, std::uint64_t end) const {
  if (start > end || end > frames_) return std::unexpected(StudioError::input("audio range outside source"));
  auto samples = cache_->read(start, end - start, frames_);
  if (!samples) return std::unexpected(StudioError::input(samples.error().message()));
  if (std::ranges::any_of(*samples, [](float s) { return !std::isfinite(s); }))
    return std::unexpected(StudioError::input("audio contains NaN or infinity"));
  return std::move(*samples);
}

}  // namespace dravenil::studio
