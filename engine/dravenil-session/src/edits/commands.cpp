#include "dravenil-session/edits/commands.h"

#include <utility>
#include <vector>

#include "db/requests.h"
#include "dravenil-core/mix_window.h"
#include "edits/audio.h"
#include "edits/commit.h"
#include "session/core.h"
#include "session/open.h"

namespace dravenil::session::edits {

namespace {

std::unexpected<core::EngineError> fail(core::EngineError error) { return std::unexpected(std::move(error)); }

// The single-cut commands keep their request ids in the history; an id with a
// stored result belongs to another command.
core::Result<void> refuse_stored(Open& open, const core::RequestId& id) {
  auto stored = db::requests::find_request(open.db.conn(), id);
  if (!stored) return fail(std::move(stored.error()));
  if (*stored) return fail(core::EngineError::RequestIdReused{id});
  return {};
}

core::Result<void> require_ready(const Open& open) {
  for (const auto& track : open.tracks) {
    if (!track.is_ready() || !track.cache) return fail(core::EngineError::TrackNotReady{track.id()});
  }
  return {};
}

core::Result<core::MixWindow> read_placement_window(Core& core, Open& open, core::PlacementWindow window) {
  return audio::read_window(core, open, window.from, window.to);
}

}  // namespace

core::Result<EditOutcome> cut(Core& core, const CutCommand& command) {
  auto entered = core.enter();
  if (!entered) return fail(std::move(entered.error()));
  Open& open = entered->open();

  if (auto refused = refuse_stored(open, command.request_id); !refused) return fail(std::move(refused.error()));
  auto earlier = open.history.check_cut(command.request_id, command.cut_id);
  if (!earlier) return fail(std::move(earlier.error()));
  if (*earlier) return EditOutcome{(*earlier)->edit_id, (*earlier)->cut, core.snapshot_now()};

  // Readiness comes before the range checks: while a track decodes, the
  // session length the range is checked against is not final.
  if (auto ready = require_ready(open); !ready) return fail(std::move(ready.error()));
  const std::vector<core::Cut> active = open.history.active_cuts();
  auto request =
      core::CutRequest::make(command.start, command.end, command.neighbour_bounds, active, open.tracks.session_len());
  if (!request) return fail(std::move(request.error()));
  if (!open.rate) return fail(core::EngineError::InvalidRange{});
  if (command.hint == core::CutHint::protect && !command.neighbour_bounds) {
    return fail(core::EngineError::InvalidRange{});
  }

  auto window = read_placement_window(core, open, request->placement_window(*open.rate));
  if (!window) return fail(std::move(window.error()));
  auto placed = request->place(command.hint, *window, *open.rate, command.cut_id);
  if (!placed) return fail(std::move(placed.error()));

  core::History next = open.history;
  auto recorded = next.record_cut(command.request_id, command.cut_id, *placed, command.hint);
  if (!recorded) return fail(std::move(recorded.error()));
  auto snapshot = commit::commit(core, open, std::move(next), std::move(recorded->append));
  if (!snapshot) return fail(std::move(snapshot.error()));
  return EditOutcome{recorded->value.edit_id, recorded->value.cut, std::move(*snapshot)};
}

core::Result<EditOutcome> nudge(Core& core, const NudgeCommand& command) {
  auto entered = core.enter();
  if (!entered) return fail(std::move(entered.error()));
  Open& open = entered->open();

  if (auto refused = refuse_stored(open, command.request_id); !refused) return fail(std::move(refused.error()));
  auto earlier = open.history.check_nudge(command.request_id, command.cut_id);
  if (!earlier) return fail(std::move(earlier.error()));
  if (*earlier) return EditOutcome{(*earlier)->edit_id, (*earlier)->cut, core.snapshot_now()};

  const auto* fixed = std::get_if<NudgeFade::Fixed>(&command.fade.value);
  core::Fade fade;
  if (fixed) {
    // A crossfade is an even count of frames; an odd one is no valid fade.
    auto made = core::Fade::make(fixed->fade);
    if (!made) return fail(core::EngineError::InvalidFade{});
    fade = *made;
  }
  const std::vector<core::Cut> others = open.history.other_active_cuts(command.cut_id);
  auto request =
      core::NudgeRequest::make(command.start, command.end, fixed == nullptr, fade, others, open.tracks.session_len());
  if (!request) return fail(std::move(request.error()));
  if (!open.rate) return fail(core::EngineError::InvalidRange{});

  core::MixWindow window{{}, {}, command.start};
  if (!fixed) {
    if (auto ready = require_ready(open); !ready) return fail(std::move(ready.error()));
    auto read = read_placement_window(core, open, request->placement_window(*open.rate));
    if (!read) return fail(std::move(read.error()));
    window = std::move(*read);
  }
  const core::Cut moved = request->cut(window, *open.rate);

  core::History next = open.history;
  auto recorded = next.record_nudge(command.request_id, command.cut_id, moved);
  if (!recorded) return fail(std::move(recorded.error()));
  auto snapshot = commit::commit(core, open, std::move(next), std::move(recorded->append));
  if (!snapshot) return fail(std::move(snapshot.error()));
  return EditOutcome{recorded->value.edit_id, recorded->value.cut, std::move(*snapshot)};
}

core::Result<RemoveOutcome> remove(Core& core, const core::RequestId& request_id, const core::CutId& cut_id) {
  auto entered = core.enter();
  if (!entered) return fail(std::move(entered.error()));
  Open& open = entered->open();

  if (auto refused = refuse_stored(open, request_id); !refused) return fail(std::move(refused.error()));
  core::History next = open.history;
  auto recorded = next.record_remove(request_id, cut_id);
  if (!recorded) return fail(std::move(recorded.error()));
  auto snapshot = commit::commit(core, open, std::move(next), std::move(recorded->append));
  if (!snapshot) return fail(std::move(snapshot.error()));
  return RemoveOutcome{recorded->value, std::move(*snapshot)};
}

}  // namespace dravenil::session::edits
