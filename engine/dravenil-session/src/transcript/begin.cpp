#include "transcript/begin.h"

#include <utility>

#include "db/transcription_operations.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "dravenil-session/transcript/begin_command.h"
#include "session/open.h"
#include "transcript/shared.h"

namespace dravenil::session::transcript::begin {

namespace json = core::json;
using core::EngineError;

void to_json(json::Value& out, const BeginResult& value) { json::ObjectWriter(out).field("job_id", value.job_id); }

json::Result<BeginResult> from_json(const json::Node& node, std::type_identity<BeginResult>) {
  // Older writers stored the id alone in a one-element list.
  if (node.is_array()) {
    if (node.size() != 1) return std::unexpected(node.invalid_value("a list of one job id"));
    auto id = json::read<core::JobId>(node.element(0));
    if (!id) return std::unexpected(std::move(id.error()));
    return BeginResult{*id};
  }
  json::ObjectReader r(node, "struct BeginResult");
  auto job_id = r.get<core::JobId>("job_id");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return BeginResult{*job_id};
}

core::Result<Checked> begin_checks(Open& open, shared::Shared& shared, const BeginCommand& command) {
  const Track* track = open.tracks.find(command.track);
  if (!track) return std::unexpected(EngineError::UnknownTrack{});
  if (!track->is_ready() || !track->cache) return std::unexpected(EngineError::TrackNotReady{command.track});
  Checked checked{track->cache, track->length().value};
  {
    auto jobs = shared.jobs();
    if (auto latest = jobs->latest(command.track)) {
      // Only the latest job of a track can still be live: a new one is
      // registered only once the one before has ended.
      const auto* job = jobs->get(*latest);
      if (job && job->state.is_live()) return std::unexpected(EngineError::TranscriptionInProgress{command.track});
    }
  }
  if (open.tracks.size() > 1 && DRAVENIL_TRY(db::transcription_operations::owns_transcription(open.db.conn()))) {
    return std::unexpected(EngineError::SessionBusy{});
  }
  if (command.engine == core::Engine::whisper && !command.model) {
    return std::unexpected(
        EngineError::EngineUnavailable{core::Engine::apple, core::EngineUnavailableCode::unsupported_on_this_mac});
  }
  return checked;
}

}  // namespace dravenil::session::transcript::begin
