#include "dravenil-core/track_snapshot.h"

namespace dravenil::core {

void to_json(json::Value& out, const TrackState::Offline& payload) { json::write(out, payload.reason); }

void to_json(json::Value& out, const TrackState::Failed& payload) { json::write(out, payload.reason); }

void to_json(json::Value& out, const TrackSnapshot& track) {
  json::ObjectWriter w(out);
  w.field("id", track.id);
  w.field("name", track.name);
  w.field("state", track.state);
  w.field("cache_rebuild", track.cache_rebuild);
  w.field("frames", track.frames);
  w.field("source_rate", track.source_rate);
  w.field("resampled", track.resampled);
  w.field("downmixed", track.downmixed);
  w.field("content_hash", track.content_hash);
  w.field("participant", track.participant);
  w.field("speaker_run", track.speaker_run);
}

}  // namespace dravenil::core
