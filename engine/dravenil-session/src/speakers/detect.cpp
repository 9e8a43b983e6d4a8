#include "speakers/detect.h"

#include <utility>

#include "dravenil-audio/sidecar.h"
#include "session/open.h"

namespace dravenil::session::speakers::detect {

namespace json = core::json;
using core::transcript::speakers::SpeakerRunKey;

void to_json(json::Value& out, const BeginResult& value) {
  json::ObjectWriter(out).field("job_id", value.job_id).field("reuse", value.reuse);
}

json::Result<BeginResult> from_json(const json::Node& node, std::type_identity<BeginResult>) {
  json::ObjectReader r(node, "struct BeginResult");
  auto job_id = r.get<core::JobId>("job_id");
  auto reuse = r.get<bool>("reuse");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return BeginResult{*job_id, *reuse};
}

std::optional<SpeakerRunKey> source_key(const Open& open, const core::TrackId& track_id) {
  const Track* track = open.tracks.find(track_id);
  if (track == nullptr || !track->row.decoded || !open.rate) return std::nullopt;
  const auto& decoded = *track->row.decoded;
  return SpeakerRunKey::current(track->row.content_hash, audio::cache_format_version, open.rate->value,
                                decoded.frames.value, decoded.resampled, decoded.downmixed);
}

core::Result<std::pair<SpeakerRunKey, std::shared_ptr<const audio::TrackCache>>> ready_key(
    const Open& open, const core::TrackId& track_id) {
  const Track* track = open.tracks.find(track_id);
  if (track == nullptr) return std::unexpected(core::EngineError::UnknownTrack{});
  const core::EngineError not_ready = core::EngineError::TrackNotReady{track_id};
  if (!track->is_ready() || !track->cache) return std::unexpected(not_ready);
  auto key = source_key(open, track_id);
  // Every job covers at least one cell, so its progress and publication
  // always have something to measure.
  if (!key || key->covered_cells() == 0) return std::unexpected(not_ready);
  return std::pair{std::move(*key), track->cache};
}

}  // namespace dravenil::session::speakers::detect
