// The participant commands of an open project. Each plans its change set
// (the participant rows and track assignments to write, the speaker edits to
// record) from the locked state, then commits it in one transaction with its
// Done, and only then changes memory.

#include "dravenil-session/participants/commands.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/speakers/bindings.h"
#include "dravenil-core/transcript/speakers/speaker_lists.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "participants/repoint.h"
#include "participants/rules.h"
#include "session/command.h"
#include "session/core.h"
#include "session/open.h"
#include "speakers/state.h"
#include "transcript/commit.h"
#include "transcript/epoch/effective_overlays.h"

namespace dravenil::session {

namespace {

using core::transcript::speakers::ParticipantRow;
using participants::Done;
using participants::Op;

// What one participant command commits.
struct ChangeSet {
  speakers::state::StateWrites writes;
  std::vector<core::NewEdit> edits;
  Done done;
};

// Committed rows replace the participant of the same id, or join the list
// (a created participant).
void adopt_rows(Open& open, const speakers::state::StateWrites& writes) {
  for (const ParticipantRow& row : writes.rows) {
    const bool known = std::ranges::any_of(open.participants, [&](const ParticipantRow& p) { return p.id == row.id; });
    if (!known) open.participants.push_back(row);
  }
  writes.adopt(open.participants, open.tracks);
}

// The frame of every participant command: `plan(open)` is its own checks
// and change set.
template <class Plan>
core::Result<Answer<Done>> run_participant(Core& core, const core::RequestId& request, Op op, Plan&& plan) {
  const auto replay = [op](LockedCore& locked, const core::RequestId& id) -> core::Result<std::optional<Done>> {
    auto stored = DRAVENIL_TRY(ReplayStored<Done>{transcript::RequestKind::participant}(locked, id));
    if (stored && stored->op != op) return std::unexpected(core::EngineError::RequestIdReused{id});
    return stored;
  };
  const auto body = [&](LockedCore& locked) -> core::Result<Done> {
    Open& open = locked.open();
    ChangeSet set = DRAVENIL_TRY(plan(static_cast<const Open&>(open)));
    core::PendingRecording pending(open.history);
    std::optional<core::Append> append;
    if (!set.edits.empty()) {
      // The replay found no batch under the id, so this one records anew.
      auto recorded = DRAVENIL_TRY(open.history.record_batch(request, std::move(set.edits)));
      append = std::move(recorded.append);
    }
    DRAVENIL_TRY(transcript::commit::participant(open, append, set.writes, request, set.done));
    pending.keep();
    adopt_rows(open, set.writes);
    return set.done;
  };
  return run_command<Done>(core, request, replay, body);
}

core::Result<core::SessionSnapshot> snapshot_of(core::Result<Answer<Done>> answer) {
  if (!answer) return std::unexpected(std::move(answer.error()));
  return std::move(answer->snapshot);
}

// The edits that take `participant` out of the transcript: its speaker
// assignments re-pointed to `successor` (or to nobody), its bindings rebound,
// its retirement, and each of `tracks` handed to the successor.
std::vector<core::NewEdit> retiring_edits(const Open& open, const core::ParticipantId& participant,
                                          const std::optional<core::ParticipantId>& successor,
                                          std::span<const core::TrackId> tracks) {
  const auto& memo = open.transcripts.projection;
  const auto rows =
      transcript::effective::view_rows(open.history, open.transcripts.stored_jobs, memo ? memo->key.rows : nullptr);
  const std::span<const core::Token> tokens =
      memo ? std::span<const core::Token>(memo->projection.tokens) : std::span<const core::Token>();
  std::vector<core::NewEdit> edits = participants::repoint::repointed(rows->overlays, tokens, participant, successor);
  const auto bindings = core::transcript::speakers::Bindings::effective(open.speakers.bindings, open.history);
  for (auto& edit : speakers::state::merge_rows(bindings, participant, successor, tracks)) {
    edits.push_back(std::move(edit));
  }
  return edits;
}

ParticipantRow retired(ParticipantRow row) {
  row.retired = true;
  return row;
}

}  // namespace

core::Result<participants::ParticipantCreated> Session::create_participant(const core::RequestId& request,
                                                                           std::string_view name,
                                                                           std::string_view colour) {
  auto answer = DRAVENIL_TRY(run_participant(*core_, request, Op::create, [&](const Open&) -> core::Result<ChangeSet> {
    const auto id = core::ParticipantId::make();
    ParticipantRow row{DRAVENIL_TRY(participants::checked_name(name)), std::string(colour), id, false};
    return ChangeSet{participants::only(std::move(row)), {}, Done{Op::create, id}};
  }));
  // A stored create always names its participant; one that does not was not
  // written by this engine.
  if (!answer.outcome.participant) {
    return std::unexpected(core::EngineError::SessionCorrupt{"a stored participant create names no participant"});
  }
  return participants::ParticipantCreated{*answer.outcome.participant, std::move(answer.snapshot)};
}

core::Result<core::SessionSnapshot> Session::rename_participant(const core::RequestId& request,
                                                                const core::ParticipantId& participant,
                                                                std::string_view name) {
  return snapshot_of(run_participant(*core_, request, Op::rename, [&](const Open& open) -> core::Result<ChangeSet> {
    ParticipantRow row = DRAVENIL_TRY(participants::live(open.participants, participant));
    row.name = DRAVENIL_TRY(participants::checked_name(name));
    return ChangeSet{participants::only(std::move(row)), {}, Done{Op::rename, std::nullopt}};
  }));
}

core::Result<core::SessionSnapshot> Session::recolour_participant(const core::RequestId& request,
                                                                  const core::ParticipantId& participant,
                                                                  std::string_view colour) {
  return snapshot_of(run_participant(*core_, request, Op::recolour, [&](const Open& open) -> core::Result<ChangeSet> {
    ParticipantRow row = DRAVENIL_TRY(participants::live(open.participants, participant));
    row.colour = std::string(colour);
    return ChangeSet{participants::only(std::move(row)), {}, Done{Op::recolour, std::nullopt}};
  }));
}

core::Result<core::SessionSnapshot> Session::assign_track(const core::RequestId& request, const core::TrackId& track,
                                                          const std::optional<core::ParticipantId>& participant) {
  return snapshot_of(
      run_participant(*core_, request, Op::assign_track, [&](const Open& open) -> core::Result<ChangeSet> {
        if (!open.tracks.find(track)) return std::unexpected(core::EngineError::UnknownTrack{});
        if (participant) (void)DRAVENIL_TRY(participants::live(open.participants, *participant));
        ChangeSet set{{}, {}, Done{Op::assign_track, std::nullopt}};
        set.writes.tracks.emplace_back(track, participant);
        return set;
      }));
}

core::Result<core::SessionSnapshot> Session::merge_participants(const core::RequestId& request,
                                                                const core::ParticipantId& from,
                                                                const core::ParticipantId& into) {
  return snapshot_of(run_participant(*core_, request, Op::merge, [&](const Open& open) -> core::Result<ChangeSet> {
    ParticipantRow merged = DRAVENIL_TRY(participants::live(open.participants, from));
    (void)DRAVENIL_TRY(participants::live(open.participants, into));
    if (from == into) return std::unexpected(core::EngineError::InvalidRange{});
    std::vector<core::TrackId> tracks;
    for (const Track& track : open.tracks) {
      if (track.row.participant == from) tracks.push_back(track.id());
    }
    ChangeSet set{participants::only(retired(std::move(merged))), retiring_edits(open, from, into, tracks),
                  Done{Op::merge, std::nullopt}};
    set.writes.tracks = core::transcript::speakers::track_reassignments(tracks, into);
    return set;
  }));
}

core::Result<core::SessionSnapshot> Session::delete_participant(const core::RequestId& request,
                                                                const core::ParticipantId& participant) {
  return snapshot_of(run_participant(*core_, request, Op::delete_, [&](const Open& open) -> core::Result<ChangeSet> {
    ParticipantRow row = DRAVENIL_TRY(participants::live(open.participants, participant));
    const bool in_use =
        std::ranges::any_of(open.tracks, [&](const Track& track) { return track.row.participant == participant; });
    if (in_use) return std::unexpected(core::EngineError::ParticipantInUse{});
    return ChangeSet{participants::only(retired(std::move(row))), retiring_edits(open, participant, std::nullopt, {}),
                     Done{Op::delete_, std::nullopt}};
  }));
}

}  // namespace dravenil::session
