#include "dravenil-core/transcript_snapshot.h"

namespace dravenil::core {

void to_json(json::Value& out, const TranscriptState::Running& payload) { json::write(out, payload.fraction); }

void to_json(json::Value& out, const TranscriptState::Failed& payload) { json::write(out, payload.failure); }

void to_json(json::Value& out, const TranscriptAlignment::Failed& payload) { json::write(out, payload.failure); }

void to_json(json::Value& out, const TranscriptSnapshot& transcript) {
  json::ObjectWriter w(out);
  w.field("track_id", transcript.track_id);
  w.field("transcript_id", transcript.transcript_id);
  w.field("engine", transcript.engine);
  w.field("locale", transcript.locale);
  w.field("direction", transcript.direction);
  w.field("model", transcript.model);
  w.field("state", transcript.state);
  w.field("alignment", transcript.alignment);
  w.field("job", transcript.job);
  w.field("word_count", transcript.word_count);
  w.field("filler_count", transcript.filler_count);
  w.field("untrimmed_count", transcript.untrimmed_count);
}

}  // namespace dravenil::core
