#pragma once

// The participant commands: create, rename, recolour, assign a track, merge
// and delete. Each runs whole under the core lock and stores a Done under its
// request id (kind "participant"); the same id with the same command answers
// with the current snapshot, with another command RequestIdReused.
// Participants are never removed: merging or deleting retires one, and every
// later command naming it fails with ParticipantRetired. Merge and delete
// record their speaker edits as one batch under the request id, so undo and
// redo take each as one step; the other four record no edit.

#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"

namespace dravenil::session::participants {

struct ParticipantCreated {
  core::ParticipantId participant_id;
  core::SessionSnapshot snapshot;
};

}  // namespace dravenil::session::participants
