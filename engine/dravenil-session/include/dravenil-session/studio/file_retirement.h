#pragma once

// Retirement of processed caches straight from the package's cache folder: the
// sidecar, the samples and the pyramid of a retired record are deleted at once.
// It counts no readers, so it serves only while nothing in the session reads a
// processed cache; once renders or playback hold processed caches, a retirement
// that waits for their last reader takes its place.

#include <expected>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-session/studio/cache_retirement.h"

namespace dravenil::session::studio {

class FileRetirement : public CacheRetirement {
 public:
  explicit FileRetirement(audio::CacheDir cache) : cache_(std::move(cache)) {}

  // Deletes the pyramid (a failure there only leaves a file behind), then the
  // samples and the sidecar; a file already gone counts as deleted. Any other
  // failure stops and names its file, so a later collection tries again.
  std::expected<bool, StudioError> retire_record(const core::StudioRecord& record) override;

 private:
  audio::CacheDir cache_;
};

}  // namespace dravenil::session::studio
