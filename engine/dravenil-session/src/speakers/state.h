#pragma once

// The participant and track rows that undoing or redoing speaker edits
// rewrites, worked out before the commit and applied to memory after it.

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/history_rows.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/bindings.h"
#include "dravenil-core/transcript/speakers/participant_row.h"

namespace dravenil::session {
class Tracks;
}

namespace dravenil::session::speakers::state {

struct StateWrites {
  // Rows to write in full; at most one per participant.
  std::vector<core::transcript::speakers::ParticipantRow> rows;
  // Track participants to set; the last entry for a track wins.
  std::vector<std::pair<core::TrackId, std::optional<core::ParticipantId>>> tracks;

  // The writes of `changes`, taken in order against the session's participants
  // and tracks: a retire change that would not change the flag, or a reassign
  // whose track no longer has the expected participant, is skipped; unknown
  // participants and tracks are skipped. ParticipantInUse when a participant
  // would end retired while a track still has it.
  static core::Result<StateWrites> of(std::span<const core::transcript::speakers::ParticipantRow> participants,
                                      const Tracks& tracks, std::span<const core::SpeakerStateChange> changes);

  // Applies committed writes to memory: rows replace the participant with
  // their id (a row without one is dropped), track entries set the track's
  // participant.
  void adopt(std::vector<core::transcript::speakers::ParticipantRow>& participants, Tracks& session_tracks) const;

  friend bool operator==(const StateWrites&, const StateWrites&) = default;
};

// The edits of merging `participant` into `target` (or deleting it, without a
// target): one rebind per slot the effective bindings bind to it, by run and
// slot; its retire edit; then one reassign per track given, in order.
std::vector<core::NewEdit> merge_rows(const core::transcript::speakers::Bindings& effective,
                                      const core::ParticipantId& participant,
                                      const std::optional<core::ParticipantId>& target,
                                      std::span<const core::TrackId> tracks);

}  // namespace dravenil::session::speakers::state
