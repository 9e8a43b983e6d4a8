#include "dravenil-core/speaker_job.h"

namespace dravenil::core {

void to_json(json::Value& out, const SpeakerJobOutcome::Failed& payload) { json::write(out, payload.code); }

void to_json(json::Value& out, const SpeakerJobState::Running& payload) { json::write(out, payload.fraction); }

void to_json(json::Value& out, const SpeakerJobState::Ended& payload) { json::write(out, payload.outcome); }

void to_json(json::Value& out, const SpeakerJob& job) {
  json::ObjectWriter w(out);
  w.field("job_id", job.job_id);
  w.field("track_id", job.track_id);
  w.field("state", job.state);
}

}  // namespace dravenil::core
