#pragma once

// What a speaker detection analyses: the facts of a track's decoded audio as a
// run key, and the answer a begin command stores under its request id.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/transcript/speakers/speaker_run_key.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::speakers::detect {

// {"job_id":"<uuid>","reuse":false}
struct BeginResult {
  core::JobId job_id;
  bool reuse = false;

  friend bool operator==(const BeginResult&, const BeginResult&) = default;
};

void to_json(core::json::Value& out, const BeginResult& value);
core::json::Result<BeginResult> from_json(const core::json::Node& node, std::type_identity<BeginResult>);

// The key a detection of `track` made now would have: none when the track is
// gone, its decoding facts are unknown or the session has no rate yet.
std::optional<core::transcript::speakers::SpeakerRunKey> source_key(const Open& open, const core::TrackId& track);

// The key with a new reference to the track's cache, for a detection to
// begin. UnknownTrack; TrackNotReady when the track has no open cache, no key,
// or a key covering no cell (0 frames or rate).
core::Result<std::pair<core::transcript::speakers::SpeakerRunKey, std::shared_ptr<const audio::TrackCache>>> ready_key(
    const Open& open, const core::TrackId& track);

}  // namespace dravenil::session::speakers::detect
