#pragma once

// Beginning one track's transcription outside a transcription group: the
// checks that decide whether the track may be transcribed now, and the result
// stored under the command's request id.
//   BeginResult: {"job_id":"<uuid>"}; read back also from ["<uuid>"].

#include <cstdint>
#include <memory>
#include <type_traits>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"

namespace dravenil::audio {
class TrackCache;
}
namespace dravenil::session {
struct Open;
}
namespace dravenil::session::transcript {
struct BeginCommand;
}
namespace dravenil::session::transcript::shared {
class Shared;
}

namespace dravenil::session::transcript::begin {

struct BeginResult {
  core::JobId job_id;
  friend bool operator==(const BeginResult&, const BeginResult&) = default;
};

void to_json(core::json::Value& out, const BeginResult& value);
core::json::Result<BeginResult> from_json(const core::json::Node& node, std::type_identity<BeginResult>);

// What the checks hand on: the track's audio and its length in frames.
struct Checked {
  std::shared_ptr<const dravenil::audio::TrackCache> cache;
  std::uint64_t frames = 0;
};

// In order, the first failing check deciding: UnknownTrack; TrackNotReady
// (not ready, or no reader); TranscriptionInProgress while a job of the track
// is registered or running; in a project of several tracks SessionBusy once
// any transcription operation exists; EngineUnavailable (apple,
// unsupported_on_this_mac) for whisper without a model, a value the engine
// interface recognises as "the model could not be resolved". Called with the
// core lock held; takes the job-table lock briefly.
core::Result<Checked> begin_checks(Open& open, shared::Shared& shared, const BeginCommand& command);

}  // namespace dravenil::session::transcript::begin
