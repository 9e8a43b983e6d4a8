// Render inputs and the plans an open session holds for exports.

#include <memory>
#include <utility>

#include "companions/capture.h"
#include "db/requests.h"
#include "dravenil-core/edit_projection.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "render/plans.h"
#include "render/render_inputs.h"
#include "session/core.h"

namespace dravenil::session {

namespace {

// A track whose frame count is not known yet (its media not decoded) would
// leave the programme's length unsettled.
bool length_known(const Track& track) { return track.row.origin.has_value() || track.row.decoded.has_value(); }

}  // namespace

core::Result<std::shared_ptr<const render::RenderInputs>> Session::render_inputs() {
  LockedCore locked = DRAVENIL_TRY(core_->enter());
  return render::compile_within(*core_, locked.open(), true);
}

core::Result<core::PlanId> Core::hold_plan(std::shared_ptr<const render::RenderInputs> inputs) {
  auto held = lock();
  if (!held) return std::unexpected(std::move(held.error()));
  return held->open().plans.hold(std::move(inputs));
}

core::Result<std::shared_ptr<const render::RenderInputs>> Session::plan(const core::PlanId& id) {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  const render::HeldPlan* held = DRAVENIL_TRY(locked->plans.find(id));
  const auto* inputs = std::get_if<std::shared_ptr<const render::RenderInputs>>(held);
  if (!inputs) return std::unexpected(core::EngineError::PlanHasNoAudio{});
  return *inputs;
}

core::Result<void> Session::release_plan(const core::PlanId& id) {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  return locked->plans.release(id);
}

core::Result<render::TimelinePlan> Session::compile_timeline_within(const core::RequestId& request_id) {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  Open& open = locked.open();
  // The replay lasts as long as the session: nothing of it is stored.
  if (const auto earlier = open.plans.timeline_requests.find(request_id);
      earlier != open.plans.timeline_requests.end()) {
    return earlier->second;
  }
  if (DRAVENIL_TRY(db::requests::find_request(open.db.conn(), request_id)) || open.history.batch(request_id)) {
    return std::unexpected(core::EngineError::RequestIdReused{request_id});
  }
  if (!open.rate) return std::unexpected(core::EngineError::InvalidRange{});
  for (const Track& track : open.tracks) {
    if (!length_known(track)) return std::unexpected(core::EngineError::TrackNotReady{track.id()});
  }
  // No audio is read, so a track whose cache is being rebuilt does not matter.
  const core::edl::Playlist playlist = open.history.project(open.tracks.session_len()).playlist;
  auto snapshot = std::make_shared<const core::ExportSnapshot>(companions::capture(open, playlist, *open.rate));
  const core::PlanBasis basis = snapshot->basis;
  const render::TimelinePlan answer{open.plans.hold(std::move(snapshot)), basis};
  open.plans.timeline_requests.emplace(request_id, answer);
  return answer;
}

}  // namespace dravenil::session
