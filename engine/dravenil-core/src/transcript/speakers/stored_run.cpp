#include "dravenil-core/transcript/speakers/stored_run.h"

namespace dravenil::core::transcript::speakers {

SpeakerRunKey StoredRun::key() const {
  return SpeakerRunKey{profile,   content_hash, frames.value, cache_format_version, session_rate.value,
                       resampled, downmixed};
}

bool StoredRun::answers(const TrackId& track_, const SpeakerRunKey& key_) const {
  return track_id == track_ && key() == key_;
}

StoredRun StoredRun::of_key(const SpeakerRunId& id, const TrackId& track_, const SpeakerRunKey& key_,
                            std::int64_t created_at) {
  return StoredRun{id,
                   track_,
                   key_.content_hash,
                   key_.cache_format_version,
                   SampleRate{key_.sample_rate},
                   Frames{key_.frames},
                   key_.resampled,
                   key_.downmixed,
                   key_.profile,
                   created_at};
}

}  // namespace dravenil::core::transcript::speakers
