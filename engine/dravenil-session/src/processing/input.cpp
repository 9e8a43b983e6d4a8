#include "processing/input.h"

#include "dravenil-studio/cache_key.h"
#include "session/tracks.h"

namespace dravenil::session::processing::store {

core::Result<Input> Input::of(const Track& track, core::SampleRate rate) {
  if (!track.cache) return std::unexpected(core::EngineError::CacheUnreadable{track.id()});
  Input input;
  input.cache = track.cache;
  input.content_hash = track.row.content_hash;
  input.track = track.id();
  input.frames = track.length().value;
  input.session_rate = rate.value;
  input.source_rate = track.row.source_rate.value;
  if (track.row.decoded) {
    input.resampled = track.row.decoded->resampled;
    input.downmixed = track.row.decoded->downmixed;
  }
  return input;
}

audio::Sidecar Input::sidecar() const {
  audio::Sidecar sidecar;
  sidecar.track_id = track;
  sidecar.content_hash = content_hash;
  sidecar.session_rate = session_rate;
  sidecar.source_rate = source_rate;
  sidecar.resampled = resampled;
  sidecar.downmixed = downmixed;
  sidecar.frames = frames;
  return sidecar;
}

core::Result<core::ContentHash> Input::key(const core::StudioSettings& switches, core::StudioStage stage,
                                           const std::optional<core::ContentHash>& balance,
                                           const std::optional<core::ContentHash>& partition,
                                           const std::string& engine_identity) const {
  dravenil::studio::KeyInputs inputs;
  inputs.source = dravenil::studio::SourceIdentity{content_hash, frames, session_rate};
  inputs.engine_identity = engine_identity;
  inputs.balance = balance;
  inputs.partition = partition;
  inputs.settings = switches;
  inputs.stage = stage;
  auto key = inputs.key();
  if (!key) return std::unexpected(core::EngineError::RenderFailed{key.error()});
  return *key;
}

}  // namespace dravenil::session::processing::store
