#include "dravenil-core/recording_summary.h"

namespace dravenil::core {

void to_json(json::Value& out, const RecordingCue& cue) {
  json::ObjectWriter w(out);
  w.field("number", cue.number);
  w.field("frame", cue.frame);
  w.field("unavailable", cue.unavailable);
}

void to_json(json::Value& out, const RecordingSummary& recording) {
  json::ObjectWriter w(out);
  w.field("id", recording.id);
  w.field("state", recording.state);
  w.field("route_count", recording.route_count);
  w.field("checkpoint", recording.checkpoint);
  w.field("usable", recording.usable);
  w.field("source_content", recording.source_content);
  w.field("requires_recovery", recording.requires_recovery);
  w.field("started_utc", recording.started_utc);
  w.field("rate", recording.rate);
  w.field("failure", recording.failure);
  w.field("cues", recording.cues);
}

}  // namespace dravenil::core
