#include "dravenil-core/studio_snapshot.h"

namespace dravenil::core {

void to_json(json::Value& out, const StudioTrackState::Cleaning& payload) {
  json::ObjectWriter(out).field("fraction", payload.fraction);
}

void to_json(json::Value& out, const StudioTrackState::Failed& payload) {
  json::ObjectWriter(out).field("code", payload.code);
}

void to_json(json::Value& out, const StudioLaneFigures& figures) {
  json::ObjectWriter w(out);
  write_fields(w, static_cast<const StudioLaneLevels&>(figures));
  w.field("left_as_recorded", figures.left_as_recorded);
}

void to_json(json::Value& out, const StudioResultFigures& figures) {
  json::ObjectWriter w(out);
  w.field("room_noise_reduced", figures.room_noise_reduced);
  w.field("hum_hz", figures.hum_hz);
  w.field("room_noise", figures.room_noise);
  write_fields(w, static_cast<const StudioLevelFigures&>(figures));
  w.field("lanes", figures.lanes);
}

void to_json(json::Value& out, const StudioTrackSnapshot& track) {
  json::ObjectWriter w(out);
  w.field("track", track.track);
  w.field("key", track.key);
  w.field("balance", track.balance);
  w.field("figures", track.figures);
  w.field("state", track.state);
  w.field("updating", track.updating);
}

void to_json(json::Value& out, const StudioBadge& badge) {
  json::ObjectWriter w(out);
  w.field("state", badge.state);
  w.field("revision", badge.revision);
  w.field("integrated_lufs", badge.integrated_lufs);
  w.field("destination", badge.destination);
  w.field("target_lufs", badge.target_lufs);
  w.field("failure", badge.failure);
}

void to_json(json::Value& out, const StudioPreview& preview) {
  json::ObjectWriter w(out);
  w.field("state", preview.state);
  w.field("monitor_original", preview.monitor_original);
  w.field("monitor_adjusted", preview.monitor_adjusted);
  w.field("destination", preview.destination);
  w.field("target_lufs", preview.target_lufs);
  w.field("prepared_lufs", preview.prepared_lufs);
  w.field("prepared_peak_dbtp", preview.prepared_peak_dbtp);
  w.field("passes", preview.passes);
  w.field("prepared_revision", preview.prepared_revision);
  w.field("plan_gain_db", preview.plan_gain_db);
  w.field("corrections", preview.corrections);
}

void to_json(json::Value& out, const StudioSnapshot& studio) {
  json::ObjectWriter w(out);
  w.field("cleanup_on", studio.cleanup_on);
  w.field("cleanup_amount", studio.cleanup_amount);
  w.field("levels_on", studio.levels_on);
  w.field("generation", studio.generation);
  w.field("job", studio.job);
  w.field("running", studio.running);
  w.field("fraction", studio.fraction);
  w.field("worker_track", studio.worker_track);
  w.field("waiting_for_export", studio.waiting_for_export);
  w.field("native_failure", studio.native_failure);
  w.field("tracks", studio.tracks);
  w.field("badge", studio.badge);
  w.field("render_revision", studio.render_revision);
  w.field("preview", studio.preview);
  w.field("levels_updating", studio.levels_updating);
}

}  // namespace dravenil::core
