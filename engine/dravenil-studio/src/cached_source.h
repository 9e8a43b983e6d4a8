#pragma once

// A studio audio source over a track's cache: what the studio chain reads its
// mono samples from, by frame range.

#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "dravenil-studio/studio_error.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::studio {

class Source {
 public:
  virtual ~Source() = default;
  // The samples of frames [start, end).
  virtual std::expected<std::vector<float>, StudioError> read(std::uint64_t start, std::uint64_t end) const = 0;
};

class CachedSource : public Source {
 public:
  CachedSource(std::shared_ptr<const audio::TrackCache> cache, std::uint64_t frames)
      : cache_(std::move(cache)), frames_(frames) {}

  std::uint64_t frames() const { return frames_; }

  // "audio range outside source" for a reversed range or one past the source's
  // end; a failed cache read carries the engine error's text; "audio contains NaN
  // or infinity" when the cache holds such a sample in the range.
  std::expected<std::vector<float>, StudioError> read(std::uint64_t start, std::uint64_t end) const override;

 private:
  std::shared_ptr<const audio::TrackCache> cache_;
  std::uint64_t frames_ = 0;
};

}  // namespace dravenil::studio
