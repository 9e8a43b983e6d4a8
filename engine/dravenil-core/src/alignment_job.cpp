#include "dravenil-core/alignment_job.h"

namespace dravenil::core {

void to_json(json::Value& out, const AlignmentKind::Window& payload) {
  json::ObjectWriter w(out);
  w.field("from", payload.from);
  w.field("to", payload.to);
}

void to_json(json::Value& out, const AlignmentJobState::Running& payload) { json::write(out, payload.fraction); }

void to_json(json::Value& out, const AlignmentJobState::Ended& payload) { json::write(out, payload.outcome); }

void to_json(json::Value& out, const AlignmentJob& job) {
  json::ObjectWriter w(out);
  w.field("job_id", job.job_id);
  w.field("track_id", job.track_id);
  w.field("kind", job.kind);
  w.field("state", job.state);
}

}  // namespace dravenil::core
