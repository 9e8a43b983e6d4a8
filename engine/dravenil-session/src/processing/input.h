#pragma once

// One track as the studio works from it: its open decoded cache and what
// identifies its audio. A processed cache of the track is keyed by this
// identity and must carry the same sidecar.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dravenil-audio/sidecar.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_record.h"
#include "dravenil-core/studio_settings.h"
#include "dravenil-core/units.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session {
struct Track;
}

namespace dravenil::session::processing::store {

struct Input {
  std::shared_ptr<const audio::TrackCache> cache;
  core::ContentHash content_hash;
  core::TrackId track;
  // As the track reports it; 0 while it does not know.
  std::uint64_t frames = 0;
  std::uint32_t session_rate = 0;
  std::uint32_t source_rate = 0;
  // Both false while the track's import facts are unknown.
  bool resampled = false;
  bool downmixed = false;

  // CacheUnreadable for a track without an open decoded cache.
  static core::Result<Input> of(const Track& track, core::SampleRate rate);

  // The sidecar every cache made from this input carries.
  audio::Sidecar sidecar() const;

  // The processed-cache key of this input; a key error is RenderFailed with its text.
  core::Result<core::ContentHash> key(const core::StudioSettings& switches, core::StudioStage stage,
                                      const std::optional<core::ContentHash>& balance,
                                      const std::optional<core::ContentHash>& partition,
                                      const std::string& engine_identity) const;
};

}  // namespace dravenil::session::processing::store
