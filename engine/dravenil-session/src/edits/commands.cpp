#include "dravenil-session/edits/commands.h"

#include <optional>
#include <utility>
#include <vector>

#include "db/requests.h"
#include "dravenil-core/mix_window.h"
#include "dravenil-core/try.h"
#include "edits/audio.h"
#include "session/command.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/commit.h"

namespace dravenil::session::edits {

namespace {

// A change of the edits reloads playback.
constexpr Steps kReload{.force = true};

// The replay of the single-cut commands, which keep their request ids in the
// history, not in `requests`: an id with a stored result belongs to another
// command, and `check` answers from the history (a repeat, or a cut already
// made) or refuses the id.
template <class Check>
auto from_history(Check check) {
  return [check](LockedCore& locked, const core::RequestId& id) -> decltype(check(locked->history, id)) {
    auto stored = DRAVENIL_TRY(db::requests::find_request(locked->db.conn(), id));
    if (stored) return std::unexpected(core::EngineError::RequestIdReused{id});
    return check(locked->history, id);
  };
}

core::Result<void> require_ready(const Open& open) {
  for (const auto& track : open.tracks) {
    if (!track.is_ready() || !track.cache) return std::unexpected(core::EngineError::TrackNotReady{track.id()});
  }
  return {};
}

core::Result<core::MixWindow> read_placement_window(LockedCore& locked, core::PlacementWindow window) {
  return audio::read_window(locked.core(), locked.open(), window.from, window.to);
}

// Keeps what was recorded in place once its rows are durable; until then the
// pending recording takes it back on any failure.
template <class Value>
core::Result<Value> commit(Open& open, core::PendingRecording& pending, core::Recorded<Value> recorded) {
  DRAVENIL_TRY(transcript::commit::commit(open, std::nullopt, recorded.append));
  pending.keep();
  return std::move(recorded.value);
}

EditOutcome edit_outcome(Answer<core::EditedCut> answer) {
  return EditOutcome{answer.outcome.edit_id, answer.outcome.cut, std::move(answer.snapshot)};
}

}  // namespace

core::Result<EditOutcome> cut(Core& core, const CutCommand& command) {
  const auto replay = from_history(
      [&](const core::History& history, const core::RequestId& id) { return history.check_cut(id, command.cut_id); });
  const auto body = [&](LockedCore& locked) -> core::Result<core::EditedCut> {
    Open& open = locked.open();
    // Readiness comes before the range checks: while a track decodes, the
    // session length the range is checked against is not final.
    DRAVENIL_TRY(require_ready(open));
    const std::vector<core::Cut> near = open.history.cuts_near(command.start, command.end);
    auto request = DRAVENIL_TRY(
        core::CutRequest::make(command.start, command.end, command.neighbour_bounds, near, open.tracks.session_len()));
    if (!open.rate) return std::unexpected(core::EngineError::InvalidRange{});
    if (command.hint == core::CutHint::protect && !command.neighbour_bounds) {
      return std::unexpected(core::EngineError::InvalidRange{});
    }

    auto window = DRAVENIL_TRY(read_placement_window(locked, request.placement_window(*open.rate)));
    auto placed = DRAVENIL_TRY(request.place(command.hint, window, *open.rate, command.cut_id));

    core::PendingRecording pending(open.history);
    auto recorded = DRAVENIL_TRY(open.history.record_cut(command.request_id, command.cut_id, placed, command.hint));
    return commit(open, pending, std::move(recorded));
  };
  auto answer = DRAVENIL_TRY(run_command<core::EditedCut>(core, command.request_id, replay, body, kReload));
  return edit_outcome(std::move(answer));
}

core::Result<EditOutcome> nudge(Core& core, const NudgeCommand& command) {
  // A crossfade is an even count of frames, so an odd fixed one is not a fade
  // at all: the command is refused as it is read, before the session is asked
  // anything (closed, the request id, the cut, the range).
  std::optional<core::Fade> fixed;
  if (const auto* given = std::get_if<NudgeFade::Fixed>(&command.fade.value)) {
    auto made = core::Fade::make(given->fade);
    if (!made) return std::unexpected(core::EngineError::InvalidFade{});
    fixed = *made;
  }
  const auto replay = from_history(
      [&](const core::History& history, const core::RequestId& id) { return history.check_nudge(id, command.cut_id); });
  const auto body = [&](LockedCore& locked) -> core::Result<core::EditedCut> {
    Open& open = locked.open();
    const std::vector<core::Cut> others = open.history.other_cuts_near(command.cut_id, command.start, command.end);
    auto request = DRAVENIL_TRY(core::NudgeRequest::make(
        command.start, command.end, !fixed, fixed.value_or(core::Fade{}), others, open.tracks.session_len()));
    if (!open.rate) return std::unexpected(core::EngineError::InvalidRange{});

    core::MixWindow window{{}, {}, command.start};
    if (!fixed) {
      DRAVENIL_TRY(require_ready(open));
      window = DRAVENIL_TRY(read_placement_window(locked, request.placement_window(*open.rate)));
    }
    const core::Cut moved = request.cut(window, *open.rate);

    core::PendingRecording pending(open.history);
    auto recorded = DRAVENIL_TRY(open.history.record_nudge(command.request_id, command.cut_id, moved));
    return commit(open, pending, std::move(recorded));
  };
  auto answer = DRAVENIL_TRY(run_command<core::EditedCut>(core, command.request_id, replay, body, kReload));
  return edit_outcome(std::move(answer));
}

core::Result<RemoveOutcome> remove(Core& core, const core::RequestId& request_id, const core::CutId& cut_id) {
  const auto replay = from_history(
      [&](const core::History& history, const core::RequestId& id) { return history.check_remove(id, cut_id); });
  const auto body = [&](LockedCore& locked) -> core::Result<core::EditId> {
    Open& open = locked.open();
    core::PendingRecording pending(open.history);
    auto recorded = DRAVENIL_TRY(open.history.record_remove(request_id, cut_id));
    return commit(open, pending, std::move(recorded));
  };
  auto answer = DRAVENIL_TRY(run_command<core::EditId>(core, request_id, replay, body, kReload));
  return RemoveOutcome{answer.outcome, std::move(answer.snapshot)};
}

}  // namespace dravenil::session::edits
